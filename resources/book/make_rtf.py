#!/usr/bin/env python3
"""Builds resources/Pathwend.rtf from the text sources in this folder.

Sources are the *.txt files of this folder, taken in name order, UTF-8. Paragraphs are
separated by blank lines; the lines of one paragraph are joined with a single blank.
A paragraph may start with a marker:

    "= "  the book title: centred, bold, large, coloured
    "# "  a heading (the preface, each chapter): centred, bold, sans serif
    "~ "  a centred line in italics (subtitle, chapter title, dedication)

Inside a paragraph, *text* is set in italics and **text** in bold.
The ellipsis character is written as the Windows-1252 byte 85, other non-ASCII
characters as their Windows-1252 bytes; curly quotes are refused, since the reader
expects straight ones.

Run: python3 resources/book/make_rtf.py   (writes resources/Pathwend.rtf)
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
TARGET = HERE.parent / "Pathwend.rtf"

HEADER = (
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\n"
    "{\\fonttbl{\\f0\\froman\\fcharset0 Georgia;}{\\f1\\fswiss\\fcharset0 Arial;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red110\\green38\\blue20;\\red40\\green60\\blue90;}\n"
    "\\viewkind4\\uc1\n"
)

# Paragraph openings by marker: paragraph properties, then the character format.
STYLES = {
    "=": "\\pard\\plain\\qc\\sb480\\sa240\\f0\\fs56\\b\\cf2 ",
    "#": "\\pard\\plain\\qc\\sb360\\sa180\\f1\\fs30\\b\\cf3 ",
    "~": "\\pard\\plain\\qc\\sa240\\f0\\fs26\\i\\cf1 ",
    "": "\\pard\\plain\\fi360\\sa120\\f0\\fs24\\cf1 ",
}

FORBIDDEN = {"\u201c": "left double quote", "\u201d": "right double quote",
             "\u2018": "left single quote", "\u2019": "right single quote"}


def read_paragraphs():
    """Yields (marker, text) for every paragraph of the sources, in order."""
    files = sorted(HERE.glob("*.txt"))
    if not files:
        sys.exit("no sources (*.txt) in " + str(HERE))
    for path in files:
        blocks = re.split(r"\n\s*\n", path.read_text(encoding="utf-8"))
        for block in blocks:
            lines = [line.strip() for line in block.strip().splitlines()]
            text = " ".join(line for line in lines if line)
            if not text:
                continue
            for ch, name in FORBIDDEN.items():
                if ch in text:
                    sys.exit(f"{path.name}: {name} in: {text[:60]}")
            marker = ""
            if text[:2] in ("= ", "# ", "~ "):
                marker, text = text[0], text[2:].strip()
            yield marker, text


def strip_markup(text):
    return text.replace("**", "").replace("*", "")


def plain_paragraphs():
    """The paragraphs as the reader's text view shows them, without formatting."""
    return [strip_markup(text) for _, text in read_paragraphs()]


def escape(text):
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) < 128:
            out.append(ch)
        else:
            try:
                code = ch.encode("cp1252")
            except UnicodeEncodeError:
                sys.exit(f"character {ch!r} has no Windows-1252 form")
            out.append("\\'%02x" % code[0])
    return "".join(out)


def inline(text):
    """Escapes a paragraph and turns **bold** and *italic* into RTF groups."""
    parts = re.split(r"(\*\*.+?\*\*|\*.+?\*)", text)
    out = []
    for part in parts:
        if part.startswith("**") and part.endswith("**") and len(part) > 4:
            out.append("{\\b " + escape(part[2:-2]) + "}")
        elif part.startswith("*") and part.endswith("*") and len(part) > 2:
            out.append("{\\i " + escape(part[1:-1]) + "}")
        else:
            if "*" in part:
                sys.exit("unpaired * in: " + text[:60])
            out.append(escape(part))
    return "".join(out)


def build():
    body = []
    for marker, text in read_paragraphs():
        body.append(STYLES[marker] + inline(text) + "\\par\n")
    return HEADER + "".join(body) + "}\n"


def balanced(rtf):
    """Whether the groups of the RTF open and close in pairs (escaped braces skipped)."""
    depth, i = 0, 0
    while i < len(rtf):
        ch = rtf[i]
        if ch == "\\":
            i += 2
            continue
        if ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth < 0:
                return False
        i += 1
    return depth == 0


def main():
    rtf = build()
    if not balanced(rtf):
        sys.exit("unbalanced braces")
    TARGET.write_bytes(rtf.encode("ascii"))
    words = sum(len(p.split()) for p in plain_paragraphs())
    print(f"wrote {TARGET} ({len(rtf)} bytes, {words} words)")


if __name__ == "__main__":
    main()
