#!/usr/bin/env python3
"""Writes a text-and-vector PDF of N pages (benchmark input).

usage: make-text-vector-pdf.py PAGES OUT.pdf

Each page has a heading, 40 lines of body text in Helvetica and Times, a grid
of stroked lines and filled rectangles; streams are Flate-compressed.
"""
import sys
import zlib

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua ut enim ad minim veniam quis nostrud").split()


def page_content(n):
    out = ["q 0.2 0.4 0.8 RG 0.5 w"]
    for i in range(12):
        x = 50 + i * 42
        out.append(f"{x} 60 m {x} 740 l S")
    for j in range(8):
        out.append(f"0.{(n + j) % 9} 0.5 0.{j} rg {60 + j * 60} {80 + (n % 7) * 5} 40 30 re f")
    out.append("Q BT /F1 18 Tf 72 750 Td (Page %d of the benchmark document) Tj ET" % (n + 1))
    for line in range(40):
        words = " ".join(WORDS[(n + line + k) % len(WORDS)] for k in range(11))
        font = "/F1" if line % 2 == 0 else "/F2"
        out.append(f"BT {font} 10 Tf 72 {720 - line * 15} Td ({words} {n}.{line}) Tj ET")
    return "\n".join(out).encode()


def main():
    pages = int(sys.argv[1])
    path = sys.argv[2]
    objs = {}
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objs[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objs[4] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"
    kids = []
    num = 5
    for n in range(pages):
        data = zlib.compress(page_content(n), 6)
        objs[num] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream"
        objs[num + 1] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                         b"/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> >>" % num)
        kids.append(num + 1)
        num += 2
    objs[2] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, b" ".join(b"%d 0 R" % k for k in kids))
    with open(path, "wb") as f:
        f.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for k in sorted(objs):
            offsets[k] = f.tell()
            f.write(b"%d 0 obj\n" % k + objs[k] + b"\nendobj\n")
        xref = f.tell()
        size = max(objs) + 1
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for k in range(1, size):
            f.write(b"%010d 00000 n \n" % offsets[k] if k in offsets else b"0000000000 65535 f \n")
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))


if __name__ == "__main__":
    main()
