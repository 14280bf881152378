#!/usr/bin/env python3
"""Doxygen's input filter for zorvel's headers: the headers keep plain // comments, and this
turns those that document a declaration into Doxygen comments as Doxygen reads the file.

- The comment block that opens a header becomes the file's documentation.
- A comment outside any function body becomes the documentation of what follows it; a comment
  at the end of a declaration's line, the documentation of that declaration.
- Rulers ("// ----") are dropped, and the characters that Doxygen reads as commands or links
  (# @ \\ < > &) are escaped, so that the text shows as written.
"""
import re
import sys

SCOPE = re.compile(r"^\s*(namespace|(template\s*<[^>]*>\s*)?(class|struct|union|enum( class)?)\b)")
ESCAPED = re.compile(r"([#@\\<>&])")


def escape(text):
    return ESCAPED.sub(r"\\\1", text)


def comment_start(line):
    """Where a trailing // comment starts in line, outside string and character literals, or -1."""
    quote = None
    k = 0
    while k < len(line):
        c = line[k]
        if quote:
            if c == "\\":
                k += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", k):
            return k
        k += 1
    return -1


def filtered(lines):
    out = []
    scopes = []  # for each open brace: True for a namespace, class, struct, union or enum
    pending_scope = False
    at_top = True  # before the first line of code: the file's opening comment
    for line in lines:
        stripped = line.strip()
        documented_level = all(scopes)
        if stripped.startswith("//"):
            text = stripped[2:]
            if re.fullmatch(r"\s*-{4,}\s*", text):
                out.append("\n")
                continue
            indent = line[: len(line) - len(line.lstrip())]
            if at_top:
                if not out:
                    out.append("/// \\file\n")
                out.append("/// " + escape(text.strip()) + "\n")
            elif documented_level:
                out.append(indent + "///" + escape(text) + "\n")
            else:
                out.append(line)
            continue
        if stripped:
            at_top = False
        start = comment_start(line)
        code = line if start < 0 else line[:start]
        declaration = code.strip() and not code.strip().startswith(("}", "#"))
        if documented_level and declaration and start >= 0:
            line = code + "///<" + escape(line[start + 2:].rstrip("\n")) + "\n"
        code = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', '""', code)
        if SCOPE.match(code):
            pending_scope = True
        for c in code:
            if c == "{":
                scopes.append(pending_scope)
                pending_scope = False
            elif c == "}" and scopes:
                scopes.pop()
            elif c == ";":
                pending_scope = False
        out.append(line)
    return out


with open(sys.argv[1], encoding="utf-8") as source:
    sys.stdout.write("".join(filtered(source.readlines())))
