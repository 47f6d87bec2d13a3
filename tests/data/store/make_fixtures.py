#!/usr/bin/env python3
"""Writes the property-list and keyed-archive fixtures of the store tests.

Run from this folder: python3 make_fixtures.py. The files are committed; the
script documents how they were made (Python's plistlib, Apple's layout).
"""
import datetime
import plistlib
import struct
from plistlib import UID

# ---------------------------------------------------------------- plain plist
types = {
    "string": "Grüße €",
    "empty": "",
    "negative": -42,
    "large": 2**40 + 7,
    "real": 0.1,
    "yes": True,
    "no": False,
    "date": datetime.datetime(2012, 3, 4, 5, 6, 7),
    "data": bytes(range(0, 256, 17)),
    "array": [1, "two", [3.5]],
    "nested": {"z": 1, "a": 2, "m": 3},
    "VRL_ScanAutoDeskew;": True,
    "registrationMarkPageGap": 5.0,
    "RegistrationMarkPageGap": 6.0,
    "  Page List": "\tDefault",
}
with open("types.bplist", "wb") as f:
    plistlib.dump(types, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
with open("types.xml", "wb") as f:
    plistlib.dump(types, f, fmt=plistlib.FMT_XML, sort_keys=False)


# ------------------------------------------------------------ keyed archives
class Archive:
    def __init__(self):
        self.objects = ["$null"]
        self.classes = {}

    def add(self, obj):
        self.objects.append(obj)
        return UID(len(self.objects) - 1)

    def reserve(self):
        self.objects.append(None)
        return len(self.objects) - 1

    def cls(self, *chain):
        if chain[0] not in self.classes:
            self.classes[chain[0]] = self.add({"$classname": chain[0], "$classes": list(chain)})
        return self.classes[chain[0]]

    def obj(self, chain, **keys):
        i = self.reserve()
        d = dict(keys)
        d["$class"] = self.cls(*chain)
        self.objects[i] = d
        return UID(i)

    def write(self, name, root):
        archive = {"$version": 100000, "$archiver": "NSKeyedArchiver",
                   "$top": {"root": root}, "$objects": self.objects}
        with open(name, "wb") as f:
            plistlib.dump(archive, f, fmt=plistlib.FMT_BINARY, sort_keys=False)


def rgb(a, r, g, b, alpha=None):
    text = f"{r} {g} {b}" + ("" if alpha is None else f" {alpha}")
    return a.obj(("NSColor", "NSObject"), NSColorSpace=1, NSRGB=text.encode() + b"\0")


# Foundation classes in one dictionary.
a = Archive()
root = a.reserve()
k_title, v_title = a.add("title"), a.add("Handbook")
k_count, v_count = a.add("count"), a.add(12)
k_ratio, v_ratio = a.add("ratio"), a.add(0.75)
k_flag, v_flag = a.add("flag"), a.add(True)
k_blob, v_blob = a.add("blob"), a.add(b"\x00\x01\x02")
k_list = a.add("list")
v_list = a.obj(("NSMutableArray", "NSArray", "NSObject"), **{"NS.objects": [a.add("a"), a.add(2), UID(0)]})
k_date = a.add("date")
v_date = a.obj(("NSDate", "NSObject"), **{"NS.time": 353000000.5})
k_url = a.add("url")
v_url = a.obj(("NSURL", "NSObject"), **{"NS.base": UID(0), "NS.relative": a.add("file:///tmp/a%20b.pdf")})
k_rect = a.add("rect")
v_rect = a.obj(("NSValue", "NSObject"), **{"NS.special": 3, "NS.rectval": a.add("{{1, 2}, {30.5, 40}}")})
k_range = a.add("range")
v_range = a.obj(("NSValue", "NSObject"), **{"NS.special": 4, "NS.rangeval.location": a.add(3),
                                            "NS.rangeval.length": a.add(9)})
k_mstr = a.add("mutable")
v_mstr = a.obj(("NSMutableString", "NSString", "NSObject"), **{"NS.string": "editable"})
k_mdata = a.add("mdata")
v_mdata = a.obj(("NSMutableData", "NSData", "NSObject"), **{"NS.data": b"xyz"})
keys = [k_title, k_count, k_ratio, k_flag, k_blob, k_list, k_date, k_url, k_rect, k_range, k_mstr, k_mdata]
vals = [v_title, v_count, v_ratio, v_flag, v_blob, v_list, v_date, v_url, v_rect, v_range, v_mstr, v_mdata]
a.objects[root] = {"NS.keys": keys, "NS.objects": vals,
                   "$class": a.cls("NSMutableDictionary", "NSDictionary", "NSObject")}
a.write("foundation.archive", UID(root))

# Colours of every colour space, in an array.
a = Archive()
root = a.reserve()
items = [
    rgb(a, 1, 0.5, 0),
    rgb(a, 0, 0, 1, 0.25),
    a.obj(("NSColor", "NSObject"), NSColorSpace=3, NSWhite=b"0.5\0"),
    a.obj(("NSColor", "NSObject"), NSColorSpace=4, NSWhite=b"1 0.5\0"),
    a.obj(("NSColor", "NSObject"), NSColorSpace=5, NSCMYK=b"0 1 1 0 1\0"),
    a.obj(("NSColor", "NSObject"), NSColorSpace=6, NSCatalogName=a.add("System"),
          NSColorName=a.add("controlColor"), NSColor=rgb(a, 0.2, 0.4, 0.6)),
    a.obj(("NSColor", "NSObject"), NSComponents=b"0.1 0.2 0.3 1", NSColorSpace=10),
]
a.objects[root] = {"NS.objects": items, "$class": a.cls("NSArray", "NSObject")}
a.write("colors.archive", UID(root))


# A bezier path: move, line, curve, close (big-endian floats).
def seg(kind, *pts):
    out = bytes([kind])
    for i, (x, y) in enumerate(pts):
        if i:
            out += bytes([kind])
        out += struct.pack(">ff", x, y)
    return out


segments = (seg(0, (0, 0)) + seg(1, (100, 0)) + seg(2, (100, 50), (50, 100), (0, 100))
            + bytes([3]) + struct.pack(">ff", 0, 0) + bytes([3]) + struct.pack(">ff", 0, 0))
a = Archive()
root = a.obj(("NSBezierPath", "NSObject"), NSSegments=segments, NSWindingRule=1, NSLineWidth=2.5,
             NSMiterLimit=4.0, NSLineCapStyle=1, NSLineJoinStyle=2, NSFlatness=0.6)
a.write("bezier.archive", root)

# An attributed string with two runs, a font, a colour and a paragraph style.
a = Archive()
root = a.reserve()
text = a.add("Bold text\nplain")
font = a.obj(("NSFont", "NSObject"), NSName=a.add("Helvetica-Bold"), NSSize=14.0, NSfFlags=16)
red = rgb(a, 1, 0, 0)
tab = a.obj(("NSTextTab", "NSObject"), NSLocation=36.0, NSAlignment=0)
para = a.obj(("NSMutableParagraphStyle", "NSParagraphStyle", "NSObject"), NSAlignment=2,
             NSHeadIndent=10.0, NSFirstLineHeadIndent=20.0, NSParagraphSpacing=6.0,
             NSTabStops=a.obj(("NSArray", "NSObject"), **{"NS.objects": [tab]}))
first = a.obj(("NSDictionary", "NSObject"), **{"NS.keys": [a.add("NSFont"), a.add("NSColor"),
                                                           a.add("NSParagraphStyle")],
                                               "NS.objects": [font, red, para]})
second = a.obj(("NSDictionary", "NSObject"), **{"NS.keys": [a.add("NSUnderline")], "NS.objects": [a.add(1)]})
attrs = a.obj(("NSArray", "NSObject"), **{"NS.objects": [first, second]})
# runs: 4 characters with attributes 0, 11 characters with attributes 1
a.objects[root] = {"NSString": text, "NSAttributes": attrs, "NSAttributeInfo": bytes([4, 0, 11, 1]),
                   "$class": a.cls("NSTextStorage", "NSMutableAttributedString", "NSAttributedString",
                                   "NSObject")}
a.write("attributed.archive", UID(root))

# An older image record: NSImage with one bitmap representation.
a = Archive()
root = a.reserve()
rep = a.obj(("NSBitmapImageRep", "NSImageRep", "NSObject"), NSTIFFRepresentation=b"II*\x00fake-tiff")
inner = a.obj(("NSMutableArray", "NSArray", "NSObject"), **{"NS.objects": [a.add(0), rep]})
reps = a.obj(("NSMutableArray", "NSArray", "NSObject"), **{"NS.objects": [inner]})
a.objects[root] = {"NSReps": reps, "NSSize": a.add("{64, 32}"), "NSImageFlags": 0,
                   "$class": a.cls("NSImage", "NSObject")}
a.write("image.archive", UID(root))
