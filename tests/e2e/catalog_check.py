"""Whether the texts a user sees come from a message catalog.

    catalog = Catalog(os.path.join(SOURCE_DIR, "sample", "po", "de_DE.po"))
    catalog.tr("&Next >")                     # "Weiter >" (as shown: no mnemonic marker)
    problems = catalog.problems(wizard.texts(), exempt)

A shown text passes when it is made of catalog translations (their %s, %i, ...
filled with anything) joined by punctuation, numbers, paths, addresses and the package's own
words (exempt). What is left over in letters is a problem: a text the catalog does not have.
Numbers are checked too: a decimal point instead of the catalog language's comma, and a unit
written onto its number ("137,8KB/s").
"""

import ast
import re

_PLACEHOLDER = re.compile(r"%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z)?[sdiufgxXc]")
_WORD = re.compile(r"[^\W\d_]{2,}")
_TECHNICAL = re.compile(r"[/\\.:@_=?&%$#~\d]")


def plain_line(text):
    """A line as the toolkit shows it: mnemonic markers dropped, white space collapsed."""
    text = re.sub(r"&(.)", r"\1", text)
    return " ".join(text.split())


def read_po(path):
    """The catalog's entries: [(context, msgid, [msgstr, ...])], the header left out."""
    entries, current, field = [], None, None

    def finish():
        if current and current.get("msgid") and any(current.get("msgstr", [])):
            entries.append((current.get("msgctxt"), current["msgid"], current["msgstr"]))

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith('"'):
                value = ast.literal_eval(line)
                if field == "msgstr":
                    current["msgstr"][-1] += value
                else:
                    current[field] += value
                continue
            keyword, _, rest = line.partition(" ")
            value = ast.literal_eval(rest)
            if keyword == "msgctxt" or (keyword == "msgid" and (current is None or "msgstr" in current)):
                finish()
                current = {}
            if keyword.startswith("msgstr"):
                current.setdefault("msgstr", []).append(value)
                field = "msgstr"
            else:
                current[keyword] = value
                field = keyword
    finish()
    return entries


class Catalog:
    def __init__(self, po_path):
        self.entries = read_po(po_path)
        self._by_id = {}
        for context, msgid, msgstrs in self.entries:
            self._by_id.setdefault(msgid, msgstrs[0])
            if context:
                self._by_id[f"{context}\x04{msgid}"] = msgstrs[0]
        # A label is named by its text as shown: "I accept the agreement" finds "I &accept ...".
        self._by_shown = {}
        for _, msgid, msgstrs in self.entries:
            self._by_shown.setdefault(plain_line(msgid), msgstrs[0])
        # Labels wrap their text where the window's width ends, so texts are compared with all
        # white space as one blank: each translation whole, and each of its lines (texts put
        # together from pieces).
        pieces = set()
        for _, _, msgstrs in self.entries:
            for msgstr in msgstrs:
                for piece in [msgstr] + msgstr.replace("\t", "\n").split("\n"):
                    piece = plain_line(piece.replace("%%", "\x00"))
                    if _WORD.search(_PLACEHOLDER.sub("", piece)):
                        pieces.add(piece)
        # Longest first, so that a short translation never eats a piece of a longer one.
        self._patterns = [self._pattern(piece) for piece in sorted(pieces, key=len, reverse=True)]

    @staticmethod
    def _pattern(line):
        # Placeholders at either end are left to the check of what remains.
        line = _PLACEHOLDER.sub("\x01", line).strip("\x01 ")
        parts = [re.escape(part).replace("\x00", "%") for part in line.split("\x01")]
        return re.compile(r"(?<!\w)" + ".+?".join(parts) + r"(?!\w)", re.S)

    def tr(self, msgid, context=None):
        """The translation as a label shows it (mnemonic markers dropped); msgid when none."""
        key = f"{context}\x04{msgid}" if context else msgid
        found = self._by_id.get(key, self._by_id.get(msgid))
        if found is None:
            found = self._by_shown.get(plain_line(msgid), msgid)
        return plain_line(found)

    def leftover(self, text):
        """The words of a shown text that no catalog translation accounts for."""
        rest = plain_line(text)
        for pattern in self._patterns:
            if pattern.search(rest):
                rest = pattern.sub("\x02", rest)
        words = []
        for token in rest.replace("\x02", " ").split():
            if _TECHNICAL.search(token):
                continue  # paths, addresses, numbers, file names: values, not texts
            words += _WORD.findall(token)
        return words

    def problems(self, texts, exempt_words=(), exempt_texts=()):
        """(text, why) for every shown text that is not the catalog's; exempt_words are the
        package's own words, exempt_texts its documents (a text inside one passes whole)."""
        exempt_words = set(exempt_words)
        documents = [" ".join(t.split()) for t in exempt_texts]
        found = []
        for text in texts:
            flat = plain_line(text)
            if not flat or any(" ".join(text.split()) in document for document in documents):
                continue
            words = [w for w in self.leftover(flat) if w not in exempt_words]
            if words:
                found.append((flat, "not in the catalog: " + " ".join(words)))
            for number in re.findall(r"\d+\.\d+\s?(?:[KMGT]?B(?:/s)?)\b", flat):
                found.append((flat, f"decimal point in {number}"))
            for number in re.findall(r"(?<![\d.,])\d[\d.,]*[KMGT]?B(?:/s)?\b", flat):
                found.append((flat, f"unit without a space in {number}"))
        return found
