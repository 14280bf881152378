#!/usr/bin/env python3
"""Doxygen's input filter for zorvel's headers: the headers keep plain // comments, and this
turns those that document a declaration into Doxygen comments as Doxygen reads the file.

- The comment block that opens a header becomes the file's documentation.
- A comment outside any function body becomes the documentation of what follows it, and of
  each of its twins: the declarations that follow at the same indent up to a blank line; a
  comment at the end of a declaration's line, the documentation of that declaration.
- Rulers ("// ----") are dropped, and the characters that Doxygen reads as commands or links
  (# @ \\ < > &) are escaped, so that the text shows as written.
"""
import re
import sys

SCOPE = re.compile(r"^\s*(namespace|(template\s*<[^>]*>\s*)?(class|struct|union|enum( class)?)\b)")
ESCAPED = re.compile(r"([#@\\<>&])")


def escape(text):
    """text with the characters Doxygen would read as commands escaped, outside quoted strings,
    which Doxygen shows as they are."""
    parts = re.split(r'("[^"]*")', text)
    return "".join(part if part.startswith('"') else ESCAPED.sub(r"\\\1", part) for part in parts)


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


# The words by which twins differ: the width or kind of integer, the standard file.
TWIN_WORDS = re.compile(r"Long_Long_Integer|Long_Long_Unsigned|Integer|Unsigned|LLI|Int|"
                        r"Input|Output|Error")


def declared_name(line):
    """The name a declaration line declares, with the words by which twins differ blotted out."""
    code = line.split("(")[0] if "(" in line else re.split(r"[=;{]", line)[0]
    names = re.findall(r"[A-Za-z_][A-Za-z_0-9]*", code)
    return TWIN_WORDS.sub("*", names[-1]) if names else ""


def group_end(lines, first):
    """When the comment before lines[first] documents twins (declarations of one name, or of
    names that differ only in the width of integer or the standard file, one after another at
    the same indent, up to a blank line or a comment), the index of the line after them."""
    indent = len(lines[first]) - len(lines[first].lstrip())
    names = []
    end = first
    while end < len(lines) and lines[end].strip() and not lines[end].strip().startswith("//"):
        line = lines[end]
        line_indent = len(line) - len(line.lstrip())
        if line_indent < indent:
            break
        if SCOPE.match(line) or line.lstrip().startswith("template"):
            return None
        if line_indent == indent and not line.strip().startswith("}"):
            names.append(declared_name(line))
        end += 1
    return end if len(names) > 1 and len(set(names)) == 1 else None


def filtered(lines):
    out = []
    scopes = []  # for each open brace: True for a namespace, class, struct, union or enum
    pending_scope = False
    at_top = True  # before the first line of code: the file's opening comment
    comment_at = None  # where in out the documentation comment before this line begins
    close_at = None  # the line before which a group of twins ends
    for number, line in enumerate(lines):
        if number == close_at:
            out.append("///@}\n")
            close_at = None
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
                if comment_at is None:
                    comment_at = len(out)
                out.append(indent + "///" + escape(text) + "\n")
            else:
                out.append(line)
            continue
        if stripped:
            at_top = False
            if comment_at is not None and close_at is None:
                close_at = group_end(lines, number)
                if close_at is not None:
                    out.insert(comment_at, "///@{\n")
        comment_at = None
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
    if close_at is not None:
        out.append("///@}\n")
    return out


with open(sys.argv[1], encoding="utf-8") as source:
    sys.stdout.write("".join(filtered(source.readlines())))
