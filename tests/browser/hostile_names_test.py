#!/usr/bin/python3
"""Names and master data that look like markup stay text on the web page,
in the result list, on the substance page and on the sheet, under the
server's Content-Security-Policy, with no script run and no console error."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from session import Browser, Failures, Server, import_database, settings_file  # noqa: E402

NAMES = [
    "<script>alert(1)</script>",
    '"><img src=x onerror=alert(1)>',
    "Scriptol' onmouseover='alert(1)",
    "&lt;b&gt;Scriptin&amp;",
]
REMARK = "<b>fett</b> <script>alert(2)</script>"
SUBSTANCES = (
    "cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,"
    "odour_threshold,remark\n"
    '64-17-5,C2 H6 O,46.07,<i>1</i>,"78,3","0,789",58 (20),<u>x</u>,"%s"\n' % REMARK
)


def csv_field(text):
    return '"' + text.replace('"', '""') + '"'


def no_alert(b):
    try:
        b.driver.switch_to.alert
    except NoAlertPresentException:
        return True
    return False


def main():
    # The database, the settings and the browser's profile, removed at the end.
    with tempfile.TemporaryDirectory(prefix="vorelis-browser-", ignore_cleanup_errors=True) as work:
        run(work)


def run(work):
    f = Failures()
    database = os.path.join(work, "db")
    names = "cas,name\n" + "".join("64-17-5,%s\n" % csv_field(n) for n in NAMES)
    import_database(database, SUBSTANCES, names)
    server = Server(database, settings_file(work))
    b = Browser(server.address, work)
    try:
        status, headers, _ = server.get("/")
        f.equal(status, 200, "the page's status")
        f.equal(headers.get("Content-Security-Policy"), "default-src 'self'", "the page's policy")
        f.equal(headers.get("X-Content-Type-Options"), "nosniff", "no sniffing")

        b.driver.get(server.base + "/")
        b.wait(lambda d: b.focused_id() == "eingabe", "the page")
        b.keys("script")
        b.wait(lambda d: b.js("return document.querySelectorAll('#trefferliste a').length") == 1,
               "the substance of the names with script")
        f.equal(b.js("return document.querySelector('#trefferliste a').textContent"), NAMES[0],
                "the first name in the list, as text")
        f.equal(b.js("return document.querySelector('#trefferliste .passend').textContent"),
                "Passende Namen: " + ", ".join(NAMES[2:]), "the matching names, as text")

        b.driver.get(server.base + "/#/cas/64-17-5")
        b.wait(lambda d: b.js("return document.getElementById('substanz').classList"
                              ".contains('blatt-bereit')"), "the substance page and its sheet")
        f.equal(b.js("return document.getElementById('substanz-titel').textContent"), NAMES[0],
                "the title, as text")
        f.equal(b.js("return Array.from(document.querySelectorAll('#namen li'))"
                     ".map((l) => l.textContent)"), NAMES, "the names, as text")
        f.equal(b.js("return document.getElementById('bemerkung').textContent"), REMARK,
                "the remark, as text")
        f.equal(b.js("return document.getElementById('schmelzpunkt').textContent"), "<i>1</i>°C",
                "the melting point, as text")
        sheet = b.js("return document.getElementById('blatt').textContent")
        for n in NAMES:
            f.check(("     " + n) in sheet, "the sheet holds %r as text" % n)

        # Nothing of the data became an element, no script ran.
        f.equal(b.js("return document.querySelectorAll('img, b, i, u, script:not([src])').length"),
                0, "no element made from the data")
        f.check(no_alert(b), "no alert")
        f.equal(b.js("return document.title"), NAMES[0] + " – VORELIS", "the title as text")
        errors = b.console_errors()
        f.check(not errors, "the console shows no error: %r" % errors)
    finally:
        b.quit()
        server.stop()
    f.finish()


if __name__ == "__main__":
    main()
