// The state of the service, in one record.
#pragma once

#include <string>

#include "platform/database_lock.h"

namespace serve {

struct ServeState {
  // The two data files as opened (CHST.DBF, CHTR.DBF): their paths and
  // identities. open: both are, and their index files.
  std::string paths[2];
  platform::FileIdentity opened[2];
  bool open = false;
  // Why the database cannot be used while it is not open (UTF-8), and the
  // files the last opening failed on: they are not tried again until the
  // directory holds others.
  std::string trouble;
  platform::FileIdentity failed[2];
  // A replacement that cannot be opened here (its index files missing in a
  // directory the service may not write): told once.
  platform::FileIdentity refused[2];
  // The one origin allowed to call the service from a browser; empty: none.
  std::string allowOrigin;
};
extern ServeState state;

}  // namespace serve
