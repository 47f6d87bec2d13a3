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
