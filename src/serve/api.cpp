#include "serve/api.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/query.h"
#include "app/search_messages.h"
#include "chemistry/chemistry.h"
#include "dbf/dbf.h"
#include "platform/cp437.h"
#include "platform/csv_field.h"
#include "platform/json_text.h"
#include "serve/html.h"

namespace serve {

namespace {

// The name options take 1 (on) and 0 (off), as a form's checkbox sends.
bool Switch(const std::string& value, bool& on) {
  if (value != "0" && value != "1") return false;
  on = value == "1";
  return true;
}

bool Limit(const std::string& value, int& limit) {
  if (value.empty() || value.size() > 9 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return false;
  limit = std::stoi(value);
  return limit > 0;
}

bool Format(const std::string& value, app::OutputFormat& format) {
  static constexpr struct {
    const char* name;
    app::OutputFormat format;
  } kFormats[] = {{"json", app::OutputFormat::kJson},
                  {"jsonl", app::OutputFormat::kJsonLines},
                  {"csv", app::OutputFormat::kCsv},
                  {"text", app::OutputFormat::kText}};
  for (const auto& f : kFormats) {
    if (value == f.name) {
      format = f.format;
      return true;
    }
  }
  return false;
}

const char* ContentType(app::OutputFormat format) {
  switch (format) {
    case app::OutputFormat::kCsv:
      return "text/csv; charset=utf-8; header=present";
    case app::OutputFormat::kText:
      return "text/plain; charset=utf-8";
    case app::OutputFormat::kJsonLines:
      return "application/jsonl; charset=utf-8";
    case app::OutputFormat::kJson:
      break;
  }
  return "application/json; charset=utf-8";
}

// The query of a request: its command, its format (JSON unless asked
// otherwise) and, for name, its options; the fragments in words. The
// problem of an argument the query does not take, or empty.
std::string QueryOf(const Request& request, app::Command command, app::CommandLine& line,
                    std::vector<std::string>* fragments) {
  line.command = command;
  line.format = app::OutputFormat::kJson;
  for (const auto& [key, value] : request.arguments) {
    bool ok = true;
    if (key == "format") {
      ok = Format(value, line.format);
    } else if (fragments && key == "q") {
      if (fragments->size() == 3) return "q is given at most three times, one fragment each";
      fragments->push_back(value);
    } else if (fragments && key == "reduced") {
      ok = Switch(value, line.reduced);
    } else if (fragments && key == "fold") {
      ok = Switch(value, line.fold);
    } else if (fragments && key == "limit") {
      ok = Limit(value, line.limit);
      if (!ok) return "the limit must be a positive number, not '" + value + "'";
    } else {
      return "unknown argument '" + key + "'";
    }
    if (!ok) return "'" + value + "' is no value of " + key;
  }
  return {};
}

Response Answer(const app::CommandLine& line, const std::vector<std::string>& words,
                const std::string& notFound) {
  Response response;
  response.type = ContentType(line.format);
  const app::OutputSink sink = [&](std::string_view text) {
    response.body.append(text);
    return true;
  };
  std::string problem;
  switch (app::AnswerQuery(line, words, sink, problem)) {
    case app::QueryOutcome::kFound:
      return response;
    case app::QueryOutcome::kNothingFound:
      return ErrorResponse(404, notFound);
    case app::QueryOutcome::kRefused:
      break;
  }
  return ErrorResponse(400, problem);
}

std::string Utf8(std::string_view cp437text) {
  return platform::Utf8FromCp437(cp437text);
}

}  // namespace

Response CasAnswer(const Request& request, std::string_view rest) {
  app::CommandLine line;
  if (std::string problem = QueryOf(request, app::Command::kCas, line, nullptr); !problem.empty())
    return ErrorResponse(400, problem);
  std::string cas(rest);
  chemistry::Reading shape = chemistry::CasShape(cas);
  std::string shown = shape.stored.empty() ? cas : shape.stored;
  shown.erase(0, shown.find_first_not_of(' '));
  return Answer(line, {cas}, Utf8(app::CasNotFound(platform::Cp437FromUtf8(shown))));
}

Response FormulaAnswer(const Request& request, std::string_view rest) {
  app::CommandLine line;
  if (std::string problem = QueryOf(request, app::Command::kFormula, line, nullptr);
      !problem.empty())
    return ErrorResponse(400, problem);
  return Answer(line, {std::string(rest)}, Utf8(app::kFormulaNotFound));
}

Response NameAnswer(const Request& request, std::string_view) {
  app::CommandLine line;
  std::vector<std::string> fragments;
  if (std::string problem = QueryOf(request, app::Command::kName, line, &fragments);
      !problem.empty())
    return ErrorResponse(400, problem);
  if (fragments.empty()) return ErrorResponse(400, Utf8(app::kNoFirstFragment));
  return Answer(line, fragments, Utf8(app::kFragmentsNotFound));
}

Response InfoAnswer(const Request& request, std::string_view) {
  app::CommandLine line;
  if (std::string problem = QueryOf(request, app::Command::kCas, line, nullptr); !problem.empty())
    return ErrorResponse(400, problem);
  // The date the import wrote into the header of the names file, as the
  // information pages take it, in ISO form.
  dbf::Select(2);
  const dbf::WorkArea* names = dbf::CurrentWorkArea();
  int32_t nameCount = dbf::RecCount();
  char date[16] = "";
  if (names && names->LastUpdate.size() == 8) {
    std::snprintf(date, sizeof date, "%04d-%.2s-%.2s", names->LastUpdateYear,
                  names->LastUpdate.c_str(), names->LastUpdate.c_str() + 3);
  }
  dbf::Select(1);
  int32_t substanceCount = dbf::RecCount();
  const std::string version = app::ProgramVersion();
  Response response;
  response.type = ContentType(line.format);
  std::string& out = response.body;
  switch (line.format) {
    case app::OutputFormat::kJson:
    case app::OutputFormat::kJsonLines:
      out = "{\"date\": " + (*date ? platform::JsonString(date) : std::string("null")) +
            ", \"substances\": " + std::to_string(substanceCount) +
            ", \"names\": " + std::to_string(nameCount) +
            ", \"version\": " + platform::JsonString(version) + "}\n";
      break;
    case app::OutputFormat::kCsv:
      out = "date,substances,names,version\n" + std::string(date) + "," +
            std::to_string(substanceCount) + "," + std::to_string(nameCount) + ",";
      platform::AppendCsvField(out, version);
      out += "\n";
      break;
    case app::OutputFormat::kText:
      out = "Stand:                 " + std::string(date) +
            "\nStammdatensätze:       " + std::to_string(substanceCount) +
            "\nTrivialnamen:          " + std::to_string(nameCount) +
            "\nVersion:               " + version + "\n";
      break;
  }
  return response;
}

Response ApiPage(const Request& request, std::string_view) {
  if (!request.arguments.empty()) return ErrorResponse(400, "/api takes no arguments");
  Response response;
  response.type = "text/html; charset=utf-8";
  response.body = ApiPageHtml();
  return response;
}

}  // namespace serve
