// A read-only array over the sheet sides of an imposed document, which it
// holds weakly: every access asks the document again, so the array always
// shows the sheet sides of its last layout and nothing once the document is
// gone. No element lies outside 0..count-1.
#pragma once

#include <QtGlobal>

#include <memory>

class VRL_ImposedPDFDocument;
class VRL_SheetSide;

class VRL_ImposedSheetsArray
{
public:
    VRL_ImposedSheetsArray() = default;
    explicit VRL_ImposedSheetsArray(const std::shared_ptr<VRL_ImposedPDFDocument>& document)
        : m_document(document)
    {
    }

    std::shared_ptr<VRL_ImposedPDFDocument> document() const { return m_document.lock(); }
    void setDocument(const std::shared_ptr<VRL_ImposedPDFDocument>& document) { m_document = document; }
    // Whether the array presents that very document.
    bool presents(const std::shared_ptr<VRL_ImposedPDFDocument>& document) const;

    qint64 count() const;
    // The sheet side at the index; null out of range.
    VRL_SheetSide* objectAtIndex(qint64 index) const;

    class Iterator
    {
    public:
        Iterator(const VRL_ImposedSheetsArray* array, qint64 index)
            : m_array(array)
            , m_index(index)
        {
        }
        VRL_SheetSide* operator*() const { return m_array->objectAtIndex(m_index); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

    private:
        const VRL_ImposedSheetsArray* m_array;
        qint64 m_index;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count()); }

private:
    std::weak_ptr<VRL_ImposedPDFDocument> m_document;
};
