#!/usr/bin/env python3
"""Writes the page as one HTML file, to open straight from the disk: the style sheet and the
scripts (the module's WebAssembly as base64, the module, the engine, the front end) put
inside it. A page
opened from the disk cannot start a worker or be sure of loading a script beside it, so its
policy allows exactly these scripts, by their SHA-256, and still nothing from elsewhere.

    make_single_file.py SITE_FOLDER OUTPUT.html
"""
import base64
import hashlib
import re
import sys

SCRIPTS = ["packwright_web.js", "engine.js", "app.js"]


def SourceHash(text):
    """The policy's source expression for an inline element holding exactly `text`."""
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def main():
    site, output = sys.argv[1], sys.argv[2]
    page = open(f"{site}/index.html", encoding="utf-8").read()
    style = open(f"{site}/style.css", encoding="utf-8").read()
    scripts = [open(f"{site}/{name}", encoding="utf-8").read() for name in SCRIPTS]
    # engine.js takes the WebAssembly from here instead of fetching packwright_web.wasm.
    wasm = base64.b64encode(open(f"{site}/packwright_web.wasm", "rb").read()).decode()
    scripts.insert(0, 'var PACKWRIGHT_WASM_BASE64 = "%s";\n' % wasm)
    # A script that held "</script" would end its element early.
    for name, script in zip(["the WebAssembly"] + SCRIPTS, scripts):
        if re.search(r"</script", script, re.IGNORECASE):
            sys.exit(f"{name} holds '</script' and cannot be put inside the page")
    # The browser hashes exactly what is between an element's tags, so each hash is taken
    # over the very text put there.
    hashes = " ".join(SourceHash(s) for s in scripts)
    policy = ("default-src 'none'; script-src %s 'wasm-unsafe-eval'; style-src %s; "
              "object-src 'none'; base-uri 'none'; form-action 'none'" % (hashes, SourceHash(style)))
    page, count = re.subn(r'(<meta http-equiv="Content-Security-Policy" content=")[^"]*(">)',
                          lambda m: m.group(1) + policy + m.group(2), page)
    if count != 1:
        sys.exit("index.html has no Content-Security-Policy to replace")
    page = page.replace('<link rel="icon" href="favicon.ico">\n', "")
    page = page.replace('<link rel="stylesheet" href="style.css">', "<style>" + style + "</style>")
    inline = "".join("<script>" + s + "</script>\n" for s in scripts)
    tags = "".join('<script src="%s"></script>\n' % name for name in SCRIPTS)
    if tags not in page:
        sys.exit("index.html does not load " + ", ".join(SCRIPTS) + " in that order")
    page = page.replace(tags, inline)
    with open(output, "w", encoding="utf-8") as out:
        out.write(page)


if __name__ == "__main__":
    main()
