#!/bin/bash
# The API answers as the queries do: for CAS numbers, formulas and name
# fragments (with reduced, fold and limit), in JSON, JSON lines, CSV and
# text, the body is byte for byte the query's output of the same input (a
# found answer), or the status is 404 with the screen's message (nothing
# found, where the query ends with 1), or 400 with the query's own message
# (input the query refuses with 2). Every answer carries the security
# headers and no CORS header; --allow-origin adds that one origin only.
# HEAD gives the headers of GET without a body, other methods 405, unknown
# paths 404; /api/info names the database's date and counts; /api is a page.
set -eu
exec /usr/bin/python3 - "$@" <<'EOF'
import os, sys, tempfile, urllib.parse
sys.path.insert(0, os.path.join(os.environ["VORELIS_SOURCE_DIR"], "tests", "e2e", "lib"))
from serve import *
import dbfread

work, config = scratch("serve_api")
db = indexed_demo(config, os.path.join(work, "db"))

FORMATS = {"json": "application/json", "jsonl": "application/jsonl", "csv": "text/csv",
           "text": "text/plain"}
NOT_FOUND_FORMULA = "Diese Summenformel wurde in der Datenbank nicht gefunden"
NOT_FOUND_NAME = "Diese Fragmente wurden in der Datenbank nicht gefunden"

# (path without the format, the query's arguments, the message of nothing found)
cases = []
for cas, shown in [("64-17-5", "64-17-5"), ("064-17-5", "64-17-5"), ("64175", "64-17-5"),
                   (" 7732-18-5 ", "7732-18-5"), ("50-00-0", "50-00-0"), ("64-17-6", None),
                   ("12-34-5", None), ("abc", None), ("9999999-99-9", None), ("1-00-0", None)]:
    cases.append(("/api/cas/" + urllib.parse.quote(cas) + "?", ["cas", cas],
                  f"CAS-Nummer {shown} wurde nicht gefunden"))
for formula in ["C2H6O", "C2 H6 O", "OC2H6", "Ca(OH)2", "CuSO4·5H2O", "H2O", "NACL", "C2H6Q",
                "C99", "Fe+3"]:
    cases.append(("/api/formula/" + urllib.parse.quote(formula) + "?", ["formula", formula],
                  NOT_FOUND_FORMULA))
for fragments, options in [(["weingeist"], []), (["aethanol"], ["fold"]), (["aethanol"], []),
                           (["eth", "alk"], []), (["äthanol"], []), (["ethanol#"], []),
                           (["eth"], ["limit=2"]), (["ä-th"], ["reduced"]), (["x", "y", "z"], []),
                           (["xyzq"], []), (["a" * 21], []), (["e", "t", "h"], ["fold", "limit=3"])]:
    args = "&".join("q=" + urllib.parse.quote(f) for f in fragments)
    flags = []
    for o in options:
        if o.startswith("limit="):
            args += "&" + o
            flags.append("--" + o)
        else:
            args += "&" + o + "=1"
            flags.append("--" + o)
    cases.append(("/api/name?" + args + "&", flags + ["name"] + fragments, NOT_FOUND_NAME))

server = Server(config, db)
for path, arguments, not_found in cases:
    for fmt, media in FORMATS.items():
        url = path + "format=" + fmt
        out, err, status = query(config, db, "--format=" + fmt, *arguments)
        got, headers, body = server.get(url)
        what = f"{url} against vorelis --format={fmt} {' '.join(arguments)}"
        if status == 0:
            check(what + ": status", 200, got)
            check(what + ": body", out, body)
            check(what + ": type", media, headers.get("content-type", "").split(";")[0])
        elif status == 1:
            check(what + ": status", 404, got)
            check(what + ": body", {"status": 404, "error": not_found}, json.loads(body))
        else:
            check(what + ": status", 400, got)
            message = err.strip().removeprefix("vorelis: ")
            check(what + ": body", {"status": 400, "error": message}, json.loads(body))
    # Without a format: JSON.
    out, _, status = query(config, db, "--format=json", *arguments)
    got, _, body = server.get(path.rstrip("?&"))
    if status == 0:
        check(path + " without a format", out, body)

# The security headers on every answer, no CORS header; HEAD alike without a body.
for path in ["/api/cas/64-17-5", "/api/cas/64-17-6", "/api/nowhere", "/api", "/api/info"]:
    for method in ["GET", "HEAD"]:
        got, headers, body = server.get(path, method)
        check(f"{method} {path}: CSP", "default-src 'self'", headers.get("content-security-policy"))
        check(f"{method} {path}: nosniff", "nosniff", headers.get("x-content-type-options"))
        check(f"{method} {path}: no CORS", [],
              [h for h in headers if h.startswith("access-control-")])
        if method == "HEAD":
            check(f"HEAD {path}: no body", b"", body)
            check(f"HEAD {path}: the length of GET", str(len(server.get(path)[2])),
                  headers.get("content-length"))

for method in ["POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"]:
    got, headers, body = server.get("/api/cas/64-17-5", method)
    check(f"{method}: 405", 405, got)
    check(f"{method}: Allow", "GET, HEAD", headers.get("allow"))

# The web page is at "/" (tests/browser); no other path is a file.
for path in ["/index.html", "/api/", "/api/cas/", "/api/cas", "/api/names?q=x", "/API/info", "/api/info/"]:
    got, _, body = server.get(path)
    check(f"{path}: 404", (404, "nothing is at this path"), (got, json.loads(body)["error"]))

for path, message in [("/api/info?x=1", "unknown argument 'x'"),
                      ("/api/cas/64-17-5?q=ethanol", "unknown argument 'q'"),
                      ("/api/cas/64-17-5?format=xml", "'xml' is no value of format"),
                      ("/api/name?q=eth&fold=yes", "'yes' is no value of fold"),
                      ("/api/name?q=eth&limit=-1", "the limit must be a positive number, not '-1'"),
                      ("/api/name?q=a&q=b&q=c&q=d", "q is given at most three times, one fragment each"),
                      ("/api/name", "Kein erstes Suchkriterium eingegeben"),
                      ("/api/name?q=", "Kein erstes Suchkriterium eingegeben")]:
    got, _, body = server.get(path)
    check(f"{path}: 400", (400, message), (got, json.loads(body)["error"]))

# /api/info: the date from the header of the data file, the counts, the version.
chtr = dbfread.DBF(os.path.join(db, "CHTR.DBF"), load=False)
chst = dbfread.DBF(os.path.join(db, "CHST.DBF"), load=False)
version = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True).stdout.split()[-1]
for fmt in ["json", "jsonl"]:
    got, _, body = server.get("/api/info?format=" + fmt)
    check("info " + fmt, {"date": chtr.date.isoformat(), "substances": len(chst),
                          "names": len(chtr), "version": version}, json.loads(body))
got, _, body = server.get("/api/info?format=csv")
check("info csv", f"date,substances,names,version\n{chtr.date.isoformat()},{len(chst)},{len(chtr)},{version}\n",
      body.decode())

got, headers, body = server.get("/api")
check("/api: a page", (200, "text/html"), (got, headers["content-type"].split(";")[0]))
check("/api: names every request", True,
      all(p in body for p in [b"/api/cas/", b"/api/name?q=", b"/api/formula/", b"/api/info"]))

# The log: one line in the common log format per request.
lines = [l for l in server.logged("/api/info?format=csv").splitlines()
         if '"GET /api/info?format=csv HTTP/1.1"' in l][-1:]
check("the log line of a request", True,
      len(lines) == 1 and re.fullmatch(r'127\.0\.0\.1 - - \[\d\d/\w{3}/\d{4}:\d\d:\d\d:\d\d [+-]\d{4}\] '
                                        r'"GET /api/info\?format=csv HTTP/1\.1" 200 \d+', lines[0]) is not None)
check("ends with 0 on SIGTERM", 0, server.stop())

# With --allow-origin: that origin and no other.
server = Server(config, db, "--allow-origin=https://lims.example")
for origin in [None, "https://lims.example", "https://evil.example"]:
    _, headers, _ = server.get("/api/cas/64-17-5", headers={"Origin": origin} if origin else {})
    check(f"allowed origin, asked from {origin}", "https://lims.example",
          headers.get("access-control-allow-origin"))
check("ends with 0 on SIGINT", 0, server.stop(signal.SIGINT))
finish()
EOF
