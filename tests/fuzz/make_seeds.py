#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz targets (run from this folder:
python3 make_seeds.py). The files are committed; the script documents how
they were made. Seeds taken from the resources and the test data are copied
as they are; seed PDFs are small files of the corpus."""
import plistlib
import struct
from plistlib import UID


class Archive:
    """A keyed archive laid out as the archiver writes one."""

    def __init__(self):
        self.objects = ["$null"]
        self.classes = {}
        self.top = {}

    def add(self, obj):
        self.objects.append(obj)
        return UID(len(self.objects) - 1)

    def cls(self, *chain):
        if chain[0] not in self.classes:
            self.classes[chain[0]] = self.add({"$classname": chain[0], "$classes": list(chain)})
        return self.classes[chain[0]]

    def obj(self, chain, **keys):
        i = len(self.objects)
        self.objects.append(None)
        d = {k: (self.add(v) if isinstance(v, (str, list)) and not k.startswith("NS.") else v)
             for k, v in keys.items()}
        d["$class"] = self.cls(*chain)
        self.objects[i] = d
        return UID(i)

    def array(self, items):
        return self.obj(("NSMutableArray", "NSArray", "NSObject"), **{"NS.objects": items})

    def bytes(self, fmt=plistlib.FMT_BINARY):
        archive = {"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": self.top,
                   "$objects": self.objects}
        return plistlib.dumps(archive, fmt=fmt, sort_keys=False)


def rgb(a, r, g, b):
    return a.obj(("NSColor", "NSObject"), NSColorSpace=1, NSRGB=f"{r} {g} {b}".encode() + b"\0")


def shape(a, cls, extra=None, **keys):
    chain = (cls, "VRL_Shape", "NSObject") if cls != "VRL_Shape" else ("VRL_Shape", "NSObject")
    base = dict(bounds="{{20, 30}, {120, 80}}", lineWidth=2.0, drawsFill=True, opacity=1.0, rotation=15.0,
                strokeStyle=1, lineCapStyle=1, lineJoinStyle=0, fillBlendMode=1,
                strokeColor=rgb(a, 1, 0, 0), fillColor=rgb(a, 0, 0.5, 1), originalSize="{120, 80}")
    base.update(keys)
    return a.obj(chain, **base)


def state_archive(objects_of_page, settings=True):
    a = Archive()
    for page, make in objects_of_page.items():
        objects = make(a)
        record = a.obj(("VRL_ExtraPDFPagePersistence", "NSObject"), sourceName=f"Source {page}",
                       privateLabel="$currentPageNumber of $totalPages",
                       pageObjects=a.array(objects))
        a.top[f"extraPersistentPDFPageData:{page}"] = record
    if settings:
        a.top["saveCount"] = 12
        a.top["outlineGenerationInterestingRects"] = a.array([a.add("{{1, 2}, {3, 4}}")])
        a.top["outlineGenerationSpecialTerms"] = a.array([a.add("Chapter")])
        a.top["trimMarkColor"] = rgb(a, 0, 0, 0)
        a.top["colorBarColors"] = a.array([rgb(a, 0, 1, 1), rgb(a, 1, 0, 1)])
        a.top["drawsTrimMarks"] = True
        a.top["trimMarkHorizontalLength"] = 7.5
    return a.bytes()


seeds = {
    "rectangle-oval": state_archive({0: lambda a: [shape(a, "VRL_Rectangle", horizontalCornerRadius=5.0,
                                                         verticalCornerRadius=5.0),
                                                   shape(a, "VRL_Oval")]}),
    "polygon-sketch": state_archive({1: lambda a: [
        shape(a, "VRL_Polygon", numberOfSides=7),
        shape(a, "VRL_FreehandSketch", path=a.obj(("NSBezierPath", "NSObject"),
              NSSegments=bytes([0]) + struct.pack(">ff", 0, 0) + bytes([1]) + struct.pack(">ff", 10, 5),
              NSWindingRule=0, NSLineWidth=1.0))]}),
    "lines": state_archive({2: lambda a: [
        shape(a, "VRL_Line", startShapeType=1, endShapeType=2, startShapeScale=1.5, endShapeScale=2.0),
        shape(a, "VRL_PolyLine", closesPath=True,
              controlPoints=a.array([a.add("{0, 0}"), a.add("{10, 20}"), a.add("{30, 5}")]))]}),
    "text-group": state_archive({0: lambda a: [
        shape(a, "VRL_TextBox", fixedSize=True, text=a.add("Hello")),
        shape(a, "VRL_ObjectGroup", objects=a.array([shape(a, "VRL_Oval"), shape(a, "VRL_Rectangle")]))]},
        settings=False),
    "labels-only": state_archive({0: lambda a: [], 2: lambda a: []}),
}
for name, data in seeds.items():
    with open(f"state_archive/seeds/{name}.varnel", "wb") as f:
        f.write(data)

# Contents lines: options byte, labels, extra term, items.
contents = {
    "end-labels": b"\x00i\tii\t1\t2\t3\n\nTable of Contents 1\nChapter 1 Introduction ..... 2\n1.1 Scope 3\n"
                  b"1.2 Terms\n2 Methods ...... 3\nIndex 3\n",
    "start-labels": b"\x03A\tB\tC\n^Part\nA Preface\nB Part One: the start\nC Part Two\n",
    "numbered": b"\x02x\t1\t2\t10\n(Appendix|Annex)\n1 One 1\n1.1 One one 2\n1.1.1 Deep 10\nAppendix A 2\n",
}
for name, data in contents.items():
    with open(f"contents_lines/seeds/{name}.txt", "wb") as f:
        f.write(data)

index = {
    "plain": b"\x00i\tii\t1\t2\t3\t12\t13\n\nApples, 1, 2\nPears 3, 12\u2013\nBananas 13\n",
    "whole-match": b"\x01A-1\tA-2\t5\n\\(see.*\\)\nAlpha 5, A-1, A-2\nBeta (see Alpha) 5\n",
    "skip": b"\x00" + "1\t2\t3\nsee also\nTerm — 1, 2 see also 3\n\tx 1,,2\n".encode(),
}
for name, data in index.items():
    with open(f"index_lines/seeds/{name}.txt", "wb") as f:
        f.write(data)

values = {
    "rect": b"[10, 20.5, 300, 400]",
    "numbers": b'[1, 2.5, [3, 4], "x", {"a": 1}, null, 1e308, -0.0]',
    "code": b'"Embx"',
    "code-number": b"1164862072",
    "object": b'{"x": 1, "y": [1, 2]}',
    "text": b"nmBd",
    "range": b'"{5, 9}"',
}
for name, data in values.items():
    with open(f"script_values/seeds/{name}.json", "wb") as f:
        f.write(b"\x05\x83\x01\x03" + data if name == "text" else data)

# Word-processor documents: a .docx and an .odt with styles, a list, a table
# and a picture, stored (not deflated) so that mutations reach the XML.
import zipfile
import zlib


def tiny_png():
    raw = b"".join(b"\x00" + b"\xff\x00\x00" * 4 for _ in range(2))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def word_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            z.writestr(info, data)


W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
     'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
     'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
word_zip("word_document/seeds/story.docx", [
    ("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    ("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                    f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="word/document.xml"/></Relationships>'),
    ("word/_rels/document.xml.rels",
     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
     f'<Relationship Id="rId1" Type="{REL}styles" Target="styles.xml"/>'
     f'<Relationship Id="rId2" Type="{REL}numbering" Target="numbering.xml"/>'
     f'<Relationship Id="rId3" Type="{REL}image" Target="media/image1.png"/>'
     f'<Relationship Id="rId4" Type="{REL}hyperlink" Target="https://example.com/" TargetMode="External"/>'
     '</Relationships>'),
    ("word/styles.xml", f'<w:styles {W}><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr>'
     '</w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"/>'
     '<w:style w:type="paragraph" w:styleId="H1"><w:basedOn w:val="Normal"/><w:rPr><w:b/><w:sz w:val="40"/>'
     '</w:rPr></w:style></w:styles>'),
    ("word/numbering.xml", f'<w:numbering {W}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0">'
     '<w:numFmt w:val="lowerRoman"/><w:lvlText w:val="%1)"/></w:lvl><w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/>'
     '<w:lvlText w:val="o"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
     '</w:numbering>'),
    ("word/document.xml", f'<w:document {W}><w:body><w:p><w:pPr><w:pStyle w:val="H1"/><w:jc w:val="center"/>'
     '</w:pPr><w:r><w:t>Title</w:t></w:r></w:p><w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/>'
     '</w:numPr></w:pPr><w:r><w:rPr><w:i/><w:color w:val="FF0000"/></w:rPr><w:t>item</w:t></w:r><w:r><w:tab/>'
     '<w:br/><w:sym w:char="F0B7"/></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>'
     '<w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:hyperlink r:id="rId4"><w:r>'
     '<w:t>link</w:t></w:r></w:hyperlink><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>'
     '<wp:inline><wp:extent cx="254000" cy="127000"/><a:graphic><a:graphicData><a:blip r:embed="rId3"/>'
     '</a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice><mc:Fallback/></mc:AlternateContent>'
     '</w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p><w:sectPr/></w:body></w:document>'),
    ("word/media/image1.png", tiny_png()),
])

O = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
     'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
     'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
     'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
     'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
     'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
     'xmlns:xlink="http://www.w3.org/1999/xlink" '
     'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')
word_zip("word_document/seeds/story.odt", [
    ("mimetype", "application/vnd.oasis.opendocument.text"),
    ("styles.xml", f'<office:document-styles {O}><office:styles><style:default-style style:family="paragraph">'
     '<style:text-properties fo:font-size="12pt"/></style:default-style><style:style style:name="H" '
     'style:family="paragraph"><style:text-properties fo:font-size="150%" fo:font-weight="bold"/>'
     '</style:style></office:styles></office:document-styles>'),
    ("content.xml", f'<office:document-content {O}><office:automatic-styles><style:style style:name="T1" '
     'style:family="text"><style:text-properties fo:font-style="italic" fo:color="#ff0000" '
     'style:text-position="super 58%"/></style:style><text:list-style style:name="L1">'
     '<text:list-level-style-number text:level="1" style:num-format="A" style:num-suffix=")"/>'
     '<text:list-level-style-bullet text:level="2" text:bullet-char="-"/></text:list-style>'
     '</office:automatic-styles><office:body><office:text><text:h text:style-name="H">Title</text:h>'
     '<text:p>a <text:span text:style-name="T1">b</text:span><text:s text:c="3"/><text:tab/>c<text:line-break/>'
     '</text:p><text:list text:style-name="L1"><text:list-item><text:p>one</text:p><text:list><text:list-item>'
     '<text:p>deep</text:p></text:list-item></text:list></text:list-item></text:list><table:table>'
     '<table:table-row><table:table-cell><text:p>x</text:p></table:table-cell><table:table-cell><text:p>y'
     '</text:p></table:table-cell></table:table-row></table:table><text:p><text:a xlink:href="https://example.com/">'
     'link</text:a><draw:frame svg:width="2cm" svg:height="1cm"><draw:image xlink:href="Pictures/p.png"/>'
     '</draw:frame><text:note><text:note-body><text:p>n</text:p></text:note-body></text:note></text:p>'
     '</office:text></office:body></office:document-content>'),
    ("Pictures/p.png", tiny_png()),
])

# The same stories as bare parts (see word_document.cpp): a format byte,
# then the parts apart by NUL bytes.
with zipfile.ZipFile("word_document/seeds/story.docx") as z:
    parts = [z.read(n) for n in ("word/document.xml", "word/styles.xml", "word/numbering.xml")]
with open("word_document/seeds/story-docx.parts", "wb") as f:
    f.write(b"\x00" + b"\x00".join(parts))
with zipfile.ZipFile("word_document/seeds/story.odt") as z:
    parts = [z.read(n) for n in ("content.xml", "styles.xml")]
with open("word_document/seeds/story-odt.parts", "wb") as f:
    f.write(b"\x01" + b"\x00".join(parts))
