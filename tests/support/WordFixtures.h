// Small word-processor documents for tests, written as the word processors
// write them (zip archives of XML, through ArchiveFixtures.h: the test
// executable must link libarchive). Both hold the same story: a heading in
// its style, a run in red italics, a centred line, a bulleted and a
// numbered list, a table, a link and a picture (the PNG given), besides
// what the import leaves out: a note, and in the .docx a picture in a
// format that cannot be drawn (EMF).
#pragma once

#include "tests/support/ArchiveFixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

namespace varnel::test {

// A 60 by 30 pixel picture, blue with a white bar.
inline QByteArray smallPng()
{
    QImage image(60, 30, QImage::Format_RGB32);
    // A QImage built from a size starts with undefined pixels, so the fill has to come before the
    // bar is drawn.
    image.fill(QColor(20, 60, 200));
    // The bar covers x 10 to 49 and y 12 to 17, 40 by 6 pixels, which leaves blue on all four
    // sides. A test can sample a corner for blue and the centre (30, 15) for white.
    for (int x = 10; x < 50; ++x)
        for (int y = 12; y < 18; ++y)
            image.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray png;
    // The buffer writes straight into png through the pointer. It is declared after png and
    // therefore destroyed before it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name from which Qt could infer the type, so the format is named here.
    image.save(&buffer, "PNG");
    return png;
}

// The lines of the story's text, as an import reads them (the picture is
// the object replacement character).
inline QStringList wordStoryLines()
{
    // The marks "•", "1." and "2." are in neither document's paragraphs: an import has to derive
    // them from the list definitions. Cells of one row are joined by a tab. The ten entries end
    // with the link's line and follow the order of the bodies in makeDocx() and makeOdt(), so a
    // changed wording has to change in all three places.
    return { QStringLiteral("Quarterly Report"), QStringLiteral("Plain and red italic words"),
        QStringLiteral("Centred line"), QStringLiteral("• First point"), QStringLiteral("• Second point"),
        QStringLiteral("1. Step one"), QStringLiteral("2. Step two"), QStringLiteral("Cell A\tCell B"),
        QStringLiteral("Cell C\tCell D"), QStringLiteral("See a link here") };
}

// The character format inside the first occurrence of the word.
inline QTextCharFormat formatAtWord(const QTextDocument& text, const QString& word)
{
    // Without flags, find() ignores case and also matches inside longer words, so the word should
    // be one whose first match is the intended one. "red" works because the red run comes before
    // "Centred".
    QTextCursor c = text.find(word);
    // A word that does not occur gives a default format with no properties set, not an error.
    if (c.isNull())
        return {};
    // charFormat() reports the character before the cursor, so the cursor goes one past the start
    // of the match. For "red" in "Plain and red italic words" the match starts at 10 in the line
    // and the cursor goes to 11, just after the "r"; at 10 it would report the plain space before
    // it. setPosition() also drops the selection.
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

// Returns the bytes of a .docx archive. A non-empty documentXml replaces word/document.xml whole,
// while the other parts stay as they are, so such XML must declare its own namespaces but can
// still refer to the style Heading1, the lists 1 and 2, and the relationships rId3 to rId5. The
// png bytes are stored as given.
inline QByteArray makeDocx(const QByteArray& png, const QByteArray& documentXml = {})
{
    // Namespace declarations shared by the root elements of the document, styles and numbering
    // parts. Each part is parsed as XML by itself, so a prefix newly used in one of them has to be
    // declared here.
    const QByteArray w
        = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
          "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
    // Types go by file extension, except that the Override marks word/document.xml as the main
    // document. The styles and numbering parts have only the general XML type here; their roles
    // are given in documentRels.
    const QByteArray contentTypes
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" "
          "ContentType=\"image/png\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>";
    // The package's own relationships, whose target is relative to the archive's root. This rId1
    // is separate from the rId1 in documentRels, as ids count within one relationships part.
    const QByteArray rels
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    // Targets here are relative to word/, so media/image1.png is the entry word/media/image1.png.
    // The body refers to rId3 and rId4 for the pictures and rId5 for the link, so these ids must
    // change together. The link is External and therefore has no entry in the archive.
    const QByteArray documentRels
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "styles\" Target=\"styles.xml\"/>"
          "<Relationship Id=\"rId2\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "numbering\" Target=\"numbering.xml\"/>"
          "<Relationship Id=\"rId3\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "image\" Target=\"media/image1.png\"/>"
          "<Relationship Id=\"rId4\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "image\" Target=\"media/image2.emf\"/>"
          "<Relationship Id=\"rId5\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/></Relationships>";
    // Sizes are in half-points: 24 is 12 pt for ordinary text and 40 is 20 pt for the heading, the
    // same sizes that makeOdt() arrives at. The spacing of 120 is in twentieths of a point, 6 pt,
    // and Heading1 inherits it from Normal.
    const QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles " + w
        + "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"DejaVu Sans\" w:hAnsi=\"DejaVu Sans\"/>"
          "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
          "<w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:style>"
          "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
          "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/><w:color w:val=\"1F4E79\"/><w:sz w:val=\"40\"/></w:rPr>"
          "</w:style></w:styles>";
    // A paragraph's numId leads to a w:num, and that to an abstractNum. The ids differ on purpose
    // of the lookup: numId 1 leads to abstract 0 (bullets) and numId 2 to abstract 1 (decimal,
    // "%1." giving "1." and "2."). A reader that skipped the middle step would number the bulleted
    // list. The bullet is written as raw UTF-8 bytes in the Symbol font, not as the "•" that
    // wordStoryLines() expects.
    const QByteArray numbering = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering " + w
        + "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
          "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xef\x82\xb7\"/><w:pPr><w:ind w:left=\"720\" "
          "w:hanging=\"360\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Symbol\" "
          "w:hAnsi=\"Symbol\"/></w:rPr></w:lvl>"
          "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
          "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
          "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
          "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
    // Both arguments are ready-made XML and are not escaped. The properties element is left out
    // when empty, and otherwise has to stand before the runs.
    const auto para = [](const QByteArray& properties, const QByteArray& runs) {
        return "<w:p>" + (properties.isEmpty() ? QByteArray() : "<w:pPr>" + properties + "</w:pPr>") + runs
            + "</w:p>";
    };
    // The text goes in unescaped, so it must not contain a bare "&" or "<". The preserve attribute
    // keeps spaces at the ends of a run: the story's second line is made of "Plain and ", "red
    // italic" and " words", and would lose the gaps between them without it.
    const auto run = [](const QByteArray& text, const QByteArray& properties = {}) {
        return "<w:r>" + (properties.isEmpty() ? QByteArray() : "<w:rPr>" + properties + "</w:rPr>")
            + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    };
    // A table cell has to contain at least one paragraph, so the text is wrapped in one rather
    // than placed in the cell directly.
    const auto cell = [&](const QByteArray& text) { return "<w:tc>" + para({}, run(text)) + "</w:tc>"; };
    // The id is a relationship from documentRels, not a file name. The extent is in EMU, 12700 to
    // the point: 1524000 by 762000 is 120 by 60 pt, the size of the frame in makeOdt() and the
    // same 2:1 shape as smallPng().
    const auto picture = [](const QByteArray& id) {
        return "<w:r><w:drawing><wp:inline><wp:extent cx=\"1524000\" cy=\"762000\"/><wp:docPr id=\"1\" "
               "name=\"Picture\"/><a:graphic><a:graphicData "
               "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill>"
               "<a:blip r:embed=\""
            + id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    };
    // List items are ordinary sibling paragraphs here, tied together only by their numId, whereas
    // makeOdt() nests them in list elements. The link splits its line into three runs that must
    // read as one, "See a link here". The two pictures differ only in their relationship: rId3 is
    // the PNG, rId4 the EMF.
    const QByteArray body = para("<w:pStyle w:val=\"Heading1\"/>", run("Quarterly Report"))
        + para({}, run("Plain and ") + run("red italic", "<w:i/><w:color w:val=\"FF0000\"/>") + run(" words"))
        + para("<w:jc w:val=\"center\"/>", run("Centred line"))
        + para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>", run("First point"))
        + para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>", run("Second point"))
        + para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>", run("Step one"))
        + para("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>", run("Step two"))
        + "<w:tbl><w:tblPr/><w:tr>" + cell("Cell A") + cell("Cell B") + "</w:tr><w:tr>" + cell("Cell C")
        + cell("Cell D") + "</w:tr></w:tbl>"
        + para({},
            run("See ") + "<w:hyperlink r:id=\"rId5\">" + run("a link") + "</w:hyperlink>" + run(" here")
                + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>")
        + para({}, picture("rId3")) + para({}, picture("rId4")) + "<w:sectPr/>";
    // Empty means the built-in story, so a test cannot ask for an empty document part this way.
    const QByteArray document = documentXml.isEmpty()
        ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " + w + "><w:body>" + body
            + "</w:body></w:document>"
        : documentXml;
    return makeZip({ { "[Content_Types].xml", contentTypes }, { "_rels/.rels", rels },
        { "word/_rels/document.xml.rels", documentRels }, { "word/document.xml", document },
        { "word/styles.xml", styles }, { "word/numbering.xml", numbering }, { "word/media/image1.png", png },
        { "word/media/image2.emf", QByteArray("\x01\x00\x00\x00 not drawable", 17) } });
}

// Returns the bytes of an .odt archive with the same story. A non-empty contentXml replaces
// content.xml whole, including its automatic styles, so it must define any P1, T1, L1 or L2 it
// uses; the named styles in styles.xml and the picture remain available to it.
inline QByteArray makeOdt(const QByteArray& png, const QByteArray& contentXml = {})
{
    // Besides the namespaces this carries the office:version attribute, so it belongs on the root
    // elements of styles.xml and content.xml only. The manifest declares its own namespace.
    const QByteArray ns
        = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
          "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\"";
    // The heading's size has to be resolved through its parent: 125% of Heading's 16 pt is 20 pt,
    // while taking it from the 12 pt default would give 15. In the style's name _20_ encodes a
    // space, and the display name shows it plainly.
    const QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " + ns
        + "><office:font-face-decls><style:font-face style:name=\"DejaVu Sans\" svg:font-family=\"'DejaVu "
          "Sans'\"/>"
          "</office:font-face-decls><office:styles><style:default-style style:family=\"paragraph\">"
          "<style:text-properties style:font-name=\"DejaVu Sans\" "
          "fo:font-size=\"12pt\"/></style:default-style>"
          "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
          "<style:style style:name=\"Heading\" style:family=\"paragraph\" "
          "style:parent-style-name=\"Standard\">"
          "<style:text-properties fo:font-size=\"16pt\"/></style:style>"
          "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" "
          "style:family=\"paragraph\" "
          "style:parent-style-name=\"Heading\"><style:text-properties fo:font-size=\"125%\" "
          "fo:font-weight=\"bold\" "
          "fo:color=\"#1f4e79\"/></style:style></office:styles></office:document-styles>";
    // The link's address and the picture's path stand in the text itself, with no relationships
    // between. The note's text is inside the link's paragraph, so an import must skip the whole
    // note element; otherwise the line would read "See a link here1A note." instead of the
    // expected one.
    const QByteArray body
        = "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Quarterly Report</text:h>"
          "<text:p text:style-name=\"Standard\">Plain and <text:span text:style-name=\"T1\">red "
          "italic</text:span>"
          " words</text:p><text:p text:style-name=\"P1\">Centred line</text:p>"
          "<text:list text:style-name=\"L1\"><text:list-item><text:p>First point</text:p></text:list-item>"
          "<text:list-item><text:p>Second point</text:p></text:list-item></text:list>"
          "<text:list text:style-name=\"L2\"><text:list-item><text:p>Step one</text:p></text:list-item>"
          "<text:list-item><text:p>Step two</text:p></text:list-item></text:list>"
          "<table:table table:name=\"Table1\"><table:table-column table:number-columns-repeated=\"2\"/>"
          "<table:table-row><table:table-cell><text:p>Cell A</text:p></table:table-cell><table:table-cell>"
          "<text:p>Cell B</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell>"
          "<text:p>Cell C</text:p></table:table-cell><table:table-cell><text:p>Cell D</text:p>"
          "</table:table-cell></table:table-row></table:table>"
          "<text:p>See <text:a xlink:type=\"simple\" xlink:href=\"https://example.com/\">a link</text:a> here"
          "<text:note text:id=\"ftn1\" "
          "text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
          "<text:note-body><text:p>A note.</text:p></text:note-body></text:note></text:p>"
          "<text:p><draw:frame draw:name=\"Picture\" svg:width=\"120pt\" svg:height=\"60pt\"><draw:image "
          "xlink:href=\"Pictures/image1.png\"/></draw:frame></text:p>";
    // The styles P1, T1, L1 and L2 used by the body are defined here, while Standard and
    // Heading_20_1 come from styles.xml, so an import needs both parts. For L2 the number format
    // "1" and the suffix "." together make the labels "1." and "2.".
    const QByteArray content = contentXml.isEmpty()
        ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns
            + "><office:automatic-styles>"
              "<style:style style:name=\"P1\" style:family=\"paragraph\" "
              "style:parent-style-name=\"Standard\">"
              "<style:paragraph-properties fo:text-align=\"center\"/></style:style>"
              "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
              "fo:font-style=\"italic\" "
              "fo:color=\"#ff0000\"/></style:style>"
              "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" "
              "text:bullet-char=\"•\"/></text:list-style>"
              "<text:list-style style:name=\"L2\"><text:list-level-style-number text:level=\"1\" "
              "style:num-format=\"1\" style:num-suffix=\".\"/></text:list-style>"
              "</office:automatic-styles><office:body><office:text>"
            + body + "</office:text></office:body></office:document-content>"
        : contentXml;
    // The mimetype entry is listed first because OpenDocument puts it at the start of the archive,
    // where a file's type can be recognised without unpacking; keep it there. The picture's entry
    // name has to equal the href in the body.
    return makeZip({ { "mimetype", "application/vnd.oasis.opendocument.text" }, { "content.xml", content },
        { "styles.xml", styles }, { "Pictures/image1.png", png },
        { "META-INF/manifest.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>" } });
}

} // namespace varnel::test
