#!/usr/bin/python3
"""The web page of vorelis serve in Chromium, on the demo database, by the
keyboard alone: the search while typing, the substance page with its
factors, the program's messages, the sheet to print and download, no error
in the console, no request but to the server, and axe-core's check."""

import json
import os
import re
import socket
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import (  # noqa: E402
    Browser,
    Failures,
    Keys,
    Server,
    axe_source,
    demo_csv,
    import_database,
    settings_file,
)

# The answers of 400 and 404 that the checks ask for.
EXPECTED_ERRORS = [
    ("/api/cas/64-17-4", 400),
    ("/api/cas/11111-11-8", 404),
    ("/api/formula/C9%20H99", 404),
    ("/api/name?q=xyzzyq&limit=30", 404),
]
FACTOR_LINE = "       Rechenfaktor (20°C) ppm -> mg/m3:  1,9144    mg/m3 -> ppm:  0,5224"


def pairs(b):
    """The master data as the page shows them: label and value."""
    return b.js(
        "return Array.from(document.querySelectorAll('.stammdaten div'))"
        ".map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent]);"
    )


def shown(b, element_id):
    return b.js("const e = document.getElementById(arguments[0]);"
                "return !!e && e.checkVisibility();", element_id)


def message(b):
    return b.js("return document.getElementById('meldung').textContent")


def result_names(b):
    return b.js(
        "return Array.from(document.querySelectorAll('#trefferliste a')).map((a) => a.textContent)"
    )


def retype(b, text):
    """Empties the search field and types text, as a user does."""
    b.chord(Keys.CONTROL, "a")
    b.keys(Keys.BACKSPACE)
    b.wait(lambda d: message(b) == "", "the field emptied")
    b.keys(text)


def main():
    # The database, the settings and the browser's profile, removed at the end.
    with tempfile.TemporaryDirectory(prefix="vorelis-browser-", ignore_cleanup_errors=True) as work:
        run(work)


def run(work):
    f = Failures()
    database = os.path.join(work, "db")
    import_database(database, *demo_csv())
    settings = settings_file(work, "user = Dr. Erika Muster\nprinter = file:%s/print.txt\n" % work)
    server = Server(database, settings)
    b = Browser(server.address, work)
    try:
        check_search_and_substance(f, b, server)
        check_messages(f, b)
        check_deep_link_and_print(f, b, server)
        check_traffic(f, b, server, EXPECTED_ERRORS)
    finally:
        b.quit()
        server.stop()
    f.finish()


def check_search_and_substance(f, b, server):
    b.driver.get(server.base + "/")
    b.wait(lambda d: b.focused_id() == "eingabe", "the search field has the focus")
    f.check(b.focus_visible(), "the focus in the search field is visible")
    f.equal(b.js("return document.documentElement.lang"), "de", "the page's language")

    # Tab goes on to the options, Shift+Tab back.
    b.keys(Keys.TAB)
    f.equal(b.focused_id(), "art", "Tab after the field")
    f.check(b.focus_visible(), "the focus on the search kind is visible")
    b.chord(Keys.SHIFT, Keys.TAB)
    f.equal(b.focused_id(), "eingabe", "Shift+Tab back to the field")

    b.keys("weingeist")
    b.wait(lambda d: "Ethanol" in result_names(b), "Ethanol among the results of weingeist")
    f.equal(message(b), "Es wurden 1 Substanzen mit diesen Fragmenten gefunden", "the count")
    row = b.js("const r = document.querySelector('#trefferliste tr');"
               "return Array.from(r.children).map((c) => c.firstChild.textContent);")
    f.equal(row, ["Ethanol", "64-17-5", "C2 H6 O"], "the result's first name, CAS number, formula")

    # Down to the result, Enter opens it.
    b.keys(Keys.ARROW_DOWN)
    f.equal(b.js("return document.activeElement.textContent"), "Ethanol", "Down to the result")
    f.check(b.focus_visible(), "the focus on the result is visible")
    b.keys(Keys.ENTER)
    b.wait(lambda d: shown(b, "substanz") and shown(b, "stammdaten-teil"), "the substance page")
    f.equal(b.js("return location.hash"), "#/cas/64-17-5", "the substance's address")
    f.equal(b.js("return document.getElementById('substanz-titel').textContent"), "Ethanol",
            "the title is the first name")
    data = pairs(b)
    for label, value in [
        ("Summenformel:", "C2 H6 O"),
        ("Molmasse:", "46,07"),
        ("Schmelzpkt.:", "-114,1°C"),
        ("Siedepkt.:", "78,3°C"),
        ("Dichte:", "0,789 g/ml"),
        ("Dampfdruck [mbar(°C)]:", "58 (20)"),
        ("Rechenfaktor (20°C) ppm -> mg/m3:", "1,9144"),
        ("mg/m3 -> ppm:", "0,5224"),
        ("Bemerkung:", "Leicht entzündlich; mit Wasser in jedem Verhältnis mischbar"),
    ]:
        f.check([label, value] in data, "%s beside %s in %r" % (value, label, data))
    names = b.js("return Array.from(document.querySelectorAll('#namen li')).map((l) => l.textContent)")
    f.equal(names, ["Ethanol", "Äthanol", "Ethylalkohol", "Äthylalkohol", "Weingeist",
                    "Spiritus", "Alkohol"], "all the trivial names")

    # The sheet to download is the printed one, in UTF-8.
    b.wait(lambda d: b.js("return document.getElementById('substanz').classList"
                          ".contains('blatt-bereit')"), "the sheet")
    href = b.js("return document.getElementById('herunterladen').getAttribute('href')")
    f.equal(href, "/api/sheet/64-17-5", "the download's address")
    status, headers, body = server.get(href)
    f.equal(status, 200, "the sheet's status")
    f.equal(headers.get("Content-Type"), "text/plain; charset=utf-8", "the sheet's type")
    f.check((headers.get("Content-Disposition") or "").startswith("attachment"),
            "the sheet is a download: %r" % headers.get("Content-Disposition"))
    text = body.decode("utf-8")
    lines = text.split("\r\n")
    f.equal(len(lines), 41, "39 lines, the form feed and the end of its line")
    f.equal(lines[-2:], ["\f", ""], "the form feed at the end")
    f.equal(lines[5], "            Nutzer : Dr. Erika Muster", "the user")
    f.equal(lines[8], "     CAS - Nummer     64-17-5", "the CAS line")
    f.equal(lines[34], FACTOR_LINE, "the factors of the sheet")
    # A number that is wrong or missing gets the answer of /api/cas/.
    for path, status, text in [
        ("/api/sheet/64-17-4", 400, "CAS - Nummer ist fehlerhaft"),
        ("/api/sheet/11111-11-8", 404, "CAS-Nummer 11111-11-8 wurde nicht gefunden"),
        ("/api/sheet/64-17-5?format=csv", 400, "takes no arguments"),
    ]:
        got, headers, answer = server.get(path)
        error = json.loads(answer)
        f.check(got == status and text in error["error"] and "Content-Disposition" not in headers,
                "%s: %d %r" % (path, got, error))
    pre = b.js("return document.getElementById('blatt').textContent")
    f.equal(pre, "\n".join(lines[:39]), "the sheet the page prints is the downloaded one")

    problems = b.axe(axe_source())
    f.check(not problems, "axe on the substance page: %r" % problems)

    # Escape goes back to the search, which kept its results.
    b.js("document.getElementById('substanz-titel').focus()")
    b.keys(Keys.ESCAPE)
    b.wait(lambda d: shown(b, "suche") and b.focused_id() == "eingabe", "back to the search")
    f.equal(result_names(b), ["Ethanol"], "the results stay")
    problems = b.axe(axe_source())
    f.check(not problems, "axe on the search page with results: %r" % problems)


def check_messages(f, b):
    cases = [
        # typed, a text of the message, the results
        ("64-17-4", "CAS - Nummer ist fehlerhaft", []),
        ("11111-11-8", "CAS-Nummer 11111-11-8 wurde nicht gefunden", []),
        ("C9 H99", "Diese Summenformel wurde in der Datenbank nicht gefunden", []),
        ("xyzzyq", "Diese Fragmente wurden in der Datenbank nicht gefunden", []),
        ("eth an ol x", "Bitte höchstens drei Suchfragmente eingeben", []),
        ("e", "Zu viele Matches..... Bitte andere Fragmente suchen", None),
        ("C2H6O", "Substanzen mit diesen Formeln gefunden", ["Ethanol"]),
        ("wein geist", "Es wurden 1 Substanzen mit diesen Fragmenten gefunden", ["Ethanol"]),
    ]
    for typed, text, results in cases:
        retype(b, typed)
        b.wait(lambda d: text in message(b), "%r gives %r (shown: %r)" % (typed, text, message(b)))
        if results is None:
            f.equal(len(result_names(b)), 29, "%r: the 29 found before the limit" % typed)
        elif results:
            f.check(set(results) <= set(result_names(b)), "%r finds %r" % (typed, results))
        else:
            f.equal(result_names(b), [], "%r: no results" % typed)

    # A CAS number found: Enter opens its substance at once.
    retype(b, "7732-18-5")
    b.wait(lambda d: result_names(b) == ["Wasser"], "7732-18-5 is Wasser")
    b.keys(Keys.ENTER)
    b.wait(lambda d: shown(b, "stammdaten-teil") and b.focused_id() == "substanz-titel",
           "Enter opens the one result")
    f.equal(b.js("return document.getElementById('substanz-titel').textContent"), "Wasser",
            "the substance of 7732-18-5")
    # Back by the link before the title.
    b.chord(Keys.SHIFT, Keys.TAB)
    f.equal(b.focused_id(), "zurueck", "Shift+Tab from the title to the link back")
    f.check(b.focus_visible(), "the focus on the link back is visible")
    b.keys(Keys.ENTER)
    b.wait(lambda d: shown(b, "suche") and b.focused_id() == "eingabe", "the link leads back")


def check_deep_link_and_print(f, b, server):
    b.driver.get(server.base + "/#/cas/64-17-5")
    b.wait(lambda d: b.js("return document.getElementById('substanz').classList"
                          ".contains('blatt-bereit')"), "the deep link's substance and sheet")
    f.equal(b.js("return document.getElementById('substanz-titel').textContent"), "Ethanol",
            "the deep link opens Ethanol")
    # Printed, the page is the sheet alone.
    b.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    for element_id, visible in [("blatt", True), ("stammdaten-teil", False), ("suche", False),
                                ("drucken", False), ("zurueck", False)]:
        f.equal(shown(b, element_id), visible, "printed, %s shows" % element_id)
    b.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
    f.check(not shown(b, "blatt") and shown(b, "stammdaten-teil"), "on the screen again")

    # A CAS number that the database lacks, as a deep link.
    b.driver.get(server.base + "/#/cas/11111-11-8")
    b.wait(lambda d: "wurde nicht gefunden" in
           b.js("return document.getElementById('substanz-meldung').textContent"),
           "a deep link to a number not in the database")
    f.check(not shown(b, "stammdaten-teil"), "no master data for a number not found")


def check_traffic(f, b, server, expected_errors):
    # Chromium notes each answer of 400 or 404 in the console; the API gives
    # them for a wrong or missing number, formula or name. Those the checks
    # asked for are all there may be.
    errors = b.console_errors()
    unexpected = [e for e in errors if not any(
        e.get("source") == "network" and e["message"].startswith(server.base + path + " ")
        and ("status of %d " % status) in e["message"] for path, status in expected_errors)]
    f.check(not unexpected, "the console shows no error: %r" % unexpected)
    network = [u for u in b.requests if re.match(r"(https?|wss?|ftp):", u)]
    f.check(network, "requests were seen")
    foreign = [u for u in network if not u.startswith(server.base + "/")]
    f.check(not foreign, "every request of the page went to the server: %r" % foreign)
    # The cut holds: a name elsewhere, and another port of this machine,
    # reach only the refusing proxy (which is asked for the whole address).
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    other = closed.getsockname()[1]
    closed.close()
    for url in ["http://vorelis.invalid/probe", "http://127.0.0.1:%d/probe" % other]:
        b.driver.get(url)
        f.check(b.refuser.wait_for("GET " + url + " "), "%s went to the proxy" % url)
        f.check("VORELIS" not in b.driver.page_source, "%s reached nothing" % url)

if __name__ == "__main__":
    main()
