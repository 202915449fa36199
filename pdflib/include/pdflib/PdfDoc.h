#pragma once
// A PDF document of Vistrel: the table of indirect objects, catalog, document
// information, page tree, fonts, images and the drawing canvas, written as
// PDF 1.2 with a classic cross-reference table.
#include <array>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "pdflib/PdfObjects.h"

namespace vistrel {

class TPdfCanvas;
class TPdfFont;
class TPdfDoc;

enum class TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TPdfPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum class TPdfViewerPreference { vpHideToolbar, vpHideMenubar, vpHideWindowUI, vpFitWindow, vpCenterWindow };
using TPdfViewerPreferences = std::set<TPdfViewerPreference>;
enum class TPdfAnnotationSubType { asTextNotes, asLink };
enum class TPdfDestinationType { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };
enum class TPdfCompressionMethod { cmNone, cmFlateDecode };

// ---- cross-reference table ----

class TPdfXrefEntry {
public:
    // A null value makes a free entry.
    explicit TPdfXrefEntry(std::unique_ptr<TPdfObject> value);
    const std::string& EntryType() const { return FEntryType; }
    int ByteOffset() const { return FByteOffset; }
    void SetByteOffset(int offset) { FByteOffset = offset; }
    int GenerationNumber() const { return FGenerationNumber; }
    TPdfObject* Value() const { return FValue.get(); }
    // "oooooooooo ggggg t": the 18 characters of the table line before CR LF.
    std::string AsString() const;

private:
    std::string FEntryType;
    int FByteOffset = -1;
    int FGenerationNumber = 0;
    std::unique_ptr<TPdfObject> FValue;
};

// Owns every indirect object of a document; entry N is object N.
class TPdfXref final : public TPdfObjectMgr {
public:
    TPdfXref();
    TPdfObject* AddObject(std::unique_ptr<TPdfObject> object) override;
    TPdfObject* GetObject(int objectId) const override;
    TPdfXrefEntry& GetItem(int objectId) const;
    TPdfXrefEntry& Items(int objectId) const { return GetItem(objectId); }
    int ItemCount() const { return static_cast<int>(FXrefEntries.size()); }
    void WriteToStream(std::string& out) const;

private:
    std::vector<std::unique_ptr<TPdfXrefEntry>> FXrefEntries;
};

class TPdfHeader {
public:
    void WriteToStream(std::string& out) const;
};

class TPdfTrailer {
public:
    explicit TPdfTrailer(TPdfObjectMgr* objectMgr);
    TPdfDictionary& Attributes() { return *FAttributes; }
    int XrefAddress() const { return FXrefAddress; }
    void SetXrefAddress(int address) { FXrefAddress = address; }
    void WriteToStream(std::string& out);

private:
    std::unique_ptr<TPdfDictionary> FAttributes;
    int FXrefAddress = 0;
};

// ---- dictionary wrappers ----

class TPdfDictionaryWrapper {
public:
    virtual ~TPdfDictionaryWrapper() = default;
    TPdfDictionary* Data() const { return FData; }
    bool HasData() const { return FData != nullptr; }
    virtual void SetData(TPdfDictionary* value) { FData = value; }

private:
    TPdfDictionary* FData = nullptr;  // owned by the cross-reference table
};

class TPdfInfo final : public TPdfDictionaryWrapper {
public:
    explicit TPdfInfo(const travesa::Clock& clock) : FClock(clock) {}
    std::string Author() const { return textOf("Author"); }
    void SetAuthor(const std::string& v) { setText("Author", v); }
    std::string Creator() const { return textOf("Creator"); }
    void SetCreator(const std::string& v) { setText("Creator", v); }
    std::string Keywords() const { return textOf("Keywords"); }
    void SetKeywords(const std::string& v) { setText("Keywords", v); }
    std::string Subject() const { return textOf("Subject"); }
    void SetSubject(const std::string& v) { setText("Subject", v); }
    std::string Title() const { return textOf("Title"); }
    void SetTitle(const std::string& v) { setText("Title", v); }
    // Dates are always the clock's time at the moment they are set; reading
    // gives the stored date, or the zero date (30/12/1899) when there is none.
    travesa::DateTime CreationDate() const { return dateOf("CreationDate"); }
    void SetCreationDate() { setText("CreationDate", FormatPdfDate(FClock)); }
    travesa::DateTime ModDate() const { return dateOf("ModDate"); }
    void SetModDate() { setText("ModDate", FormatPdfDate(FClock)); }

private:
    std::string textOf(const char* key) const;
    void setText(const char* key, const std::string& value);
    travesa::DateTime dateOf(const char* key) const;
    const travesa::Clock& FClock;
};

class TPdfDestination {
public:
    // Points at the document's current page; fails unless the document is open.
    explicit TPdfDestination(TPdfDoc& doc);
    TPdfDestinationType DestinationType() const { return FType; }
    void SetDestinationType(TPdfDestinationType t) { FType = t; }
    int Left() const { return FValues[0]; }
    int Top() const { return FValues[1]; }
    int Right() const { return FValues[2]; }
    int Bottom() const { return FValues[3]; }
    void SetLeft(int v) { FValues[0] = v < 0 ? -1 : v; }
    void SetTop(int v) { FValues[1] = v < 0 ? -1 : v; }
    void SetRight(int v) { FValues[2] = v < 0 ? -1 : v; }
    void SetBottom(int v) { FValues[3] = v < 0 ? -1 : v; }
    float Zoom() const { return FZoom; }
    void SetZoom(float zoom);
    int PageHeight() const;
    TPdfDictionary* Page() const { return FPage; }
    // A new array: page reference, type name, then the type's values.
    std::unique_ptr<TPdfArray> GetValue() const;

private:
    TPdfDoc& FDoc;
    TPdfDictionary* FPage;
    TPdfDestinationType FType = TPdfDestinationType::dtXYZ;
    std::array<int, 4> FValues{0, 0, 0, 0};
    float FZoom = 1;
};

class TPdfCatalog final : public TPdfDictionaryWrapper {
public:
    TPdfPageLayout PageLayout() const;
    void SetPageLayout(TPdfPageLayout value);
    TPdfPageMode PageMode() const;
    void SetPageMode(TPdfPageMode value);
    TPdfPageMode NonFullScreenPageMode() const;
    void SetNonFullScreenPageMode(TPdfPageMode value);
    TPdfViewerPreferences ViewerPreference() const;
    void SetViewerPreference(const TPdfViewerPreferences& value);
    TPdfDictionary* Pages() const;
    void SetPages(TPdfDictionary& pages);
    TPdfDestination* OpenAction() const { return FOpenAction; }
    void SetOpenAction(TPdfDestination* value) { FOpenAction = value; }

private:
    TPdfDestination* FOpenAction = nullptr;  // owned by the document
};

class TPdfOutlineEntry : public TPdfDictionaryWrapper {
public:
    // Use AddChild; a parent is required.
    explicit TPdfOutlineEntry(TPdfOutlineEntry* parent);
    TPdfDoc* Doc() const { return FDoc; }
    TPdfOutlineEntry* Parent() const { return FParent; }
    TPdfOutlineEntry* Next() const { return FNext; }
    TPdfOutlineEntry* Prev() const { return FPrev; }
    TPdfOutlineEntry* First() const { return FFirst; }
    TPdfOutlineEntry* Last() const { return FLast; }
    TPdfDestination* Dest() const { return FDest; }
    void SetDest(TPdfDestination* d) { FDest = d; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string t) { FTitle = std::move(t); }
    bool Opened() const { return FOpened; }
    void SetOpened(bool o) { FOpened = o; }
    int Count() const { return FCount; }
    TPdfOutlineEntry* AddChild();
    virtual void Save();

protected:
    explicit TPdfOutlineEntry(TPdfDoc& doc);  // the root
    TPdfOutlineEntry* FParent = nullptr;
    TPdfOutlineEntry* FNext = nullptr;
    TPdfOutlineEntry* FPrev = nullptr;
    TPdfOutlineEntry* FFirst = nullptr;
    TPdfOutlineEntry* FLast = nullptr;
    TPdfDestination* FDest = nullptr;
    TPdfDoc* FDoc = nullptr;
    std::string FTitle;
    bool FOpened = false;
    int FCount = 0;
};

class TPdfOutlineRoot final : public TPdfOutlineEntry {
public:
    explicit TPdfOutlineRoot(TPdfDoc& doc);
    void Save() override;
};

// ---- the document ----

class TPdfDoc {
public:
    explicit TPdfDoc(const travesa::Clock& clock = travesa::defaultClock());
    ~TPdfDoc();
    TPdfDoc(const TPdfDoc&) = delete;
    TPdfDoc& operator=(const TPdfDoc&) = delete;

    void NewDoc();
    void FreeDoc();
    // A page of the default size, made the canvas's current page.
    TPdfDictionary* AddPage();
    // The font of that registry name, created on first use.
    TPdfFont* GetFont(const std::string& fontName);
    TPdfImage* AddXObject(const std::string& name, std::unique_ptr<TPdfImage> xObject);
    TPdfXObject* RegisterXObject(std::unique_ptr<TPdfXObject> object, const std::string& name);
    TPdfXObject* GetXObject(const std::string& name) const;
    TPdfDictionary* CreateAnnotation(TPdfAnnotationSubType type, const TPdfRect& rect);
    TPdfDestination* CreateDestination();
    // Writes the open document from byte 0 of `out`; the document stays open.
    void SaveToStream(std::string& out);
    // SaveToStream, then the whole file written at once (temporary file and rename).
    void SaveToFile(const std::filesystem::path& path);
    // A document with one page on which drawing writes nothing: for measuring.
    void SetVirtualMode();

    bool HasDoc() const { return FHasDoc; }
    TPdfCanvas& Canvas() const;
    TPdfInfo& Info() const;
    TPdfCatalog& Root() const;
    TPdfOutlineRoot& OutlineRoot() const;
    TPdfXref& Xref() const;
    int DefaultPageWidth() const { return FDefaultPageWidth; }
    void SetDefaultPageWidth(int v) { FDefaultPageWidth = static_cast<uint16_t>(v); }
    int DefaultPageHeight() const { return FDefaultPageHeight; }
    void SetDefaultPageHeight(int v) { FDefaultPageHeight = static_cast<uint16_t>(v); }
    TPdfCompressionMethod CompressionMethod() const { return FCompressionMethod; }
    void SetCompressionMethod(TPdfCompressionMethod m) { FCompressionMethod = m; }
    bool UseOutlines() const { return FUseOutlines; }
    void SetUseOutlines(bool v) { FUseOutlines = v; }
    const travesa::Clock& Clock() const { return FClock; }

private:
    friend class TPdfOutlineEntry;
    void registerXObjectName(TPdfXObject& object, const std::string& name);

    const travesa::Clock& FClock;
    std::unique_ptr<TPdfCatalog> FRoot;
    TPdfDictionary* FCurrentPages = nullptr;
    std::unique_ptr<TPdfCanvas> FCanvas;
    std::unique_ptr<TPdfHeader> FHeader;
    std::unique_ptr<TPdfTrailer> FTrailer;
    std::unique_ptr<TPdfXref> FXref;
    std::unique_ptr<TPdfInfo> FInfo;
    bool FHasDoc = false;
    std::vector<std::unique_ptr<TPdfFont>> FFontList;
    std::vector<std::unique_ptr<TPdfOutlineEntry>> FOutlineEntries;
    std::vector<std::unique_ptr<TPdfDestination>> FDestinations;
    TPdfOutlineRoot* FOutlineRoot = nullptr;
    std::unique_ptr<TPdfArray> FXObjectList;
    uint16_t FDefaultPageWidth = 596;
    uint16_t FDefaultPageHeight = 842;
    TPdfCompressionMethod FCompressionMethod = TPdfCompressionMethod::cmNone;
    bool FUseOutlines = false;
};

// The base of the page-layout report component; it adds nothing itself.
class TAbstractPReport {
public:
    virtual ~TAbstractPReport() = default;
};

// Appends the page to the node's Kids and sets Count.
void AddPageToPages(TPdfDictionary& pages, TPdfDictionary& page);
// The sub-dictionary `name` of the page's Resources; null when absent.
TPdfDictionary* GetResourceDictionary(const TPdfDictionary& page, const std::string& name);

}  // namespace vistrel
