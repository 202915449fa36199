#include "pdflib/PdfDoc.h"

#include <cstdio>

#include "core/FileIO.h"
#include "core/StringCopyWarnings.h"
#include "pdflib/PdfCanvas.h"
#include "pdflib/PdfFonts.h"

namespace vistrel {

namespace {

const char* const kPageLayoutNames[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
const char* const kPageModeNames[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
const char* const kViewerPreferenceNames[] = {"HideToolbar", "HideMenubar", "HideWindowUI", "FitWindow",
                                              "CenterWindow"};
const char* const kAnnotationSubTypeNames[] = {"Text", "Link"};
const char* const kDestinationTypeNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

template <class E, size_t N>
E memberOf(const TPdfName* name, const char* const (&names)[N]) {
    if (name)
        for (size_t i = 0; i < N; ++i)
            if (name->Value() == names[i]) return static_cast<E>(i);
    return static_cast<E>(0);
}

// The producer every document names.
constexpr const char* kProducer = "PowerPdf version 0.9";

}  // namespace

// ---- cross-reference table ----

TPdfXrefEntry::TPdfXrefEntry(std::unique_ptr<TPdfObject> value) : FValue(std::move(value)) {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    if (FValue) {
        FEntryType = "n";
        FGenerationNumber = FValue->GenerationNumber();
    } else {
        FEntryType = "f";
        FGenerationNumber = 65535;
    }
    TRAVESA_STRING_COPY_WARNINGS_ON
}

std::string TPdfXrefEntry::AsString() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%010d %05d %s", FByteOffset < 0 ? 0 : FByteOffset, FGenerationNumber,
                  FEntryType.c_str());
    return buf;
}

TPdfXref::TPdfXref() {
    FXrefEntries.push_back(std::make_unique<TPdfXrefEntry>(nullptr));  // the free-list head
}

TPdfObject* TPdfXref::AddObject(std::unique_ptr<TPdfObject> object) {
    if (!object || object->ObjectType() != TPdfObjectType::otDirectObject)
        throw EPdfInvalidOperation("AddObject --wrong object type.");
    object->SetObjectNumber(ItemCount());
    TPdfObject* raw = object.get();
    FXrefEntries.push_back(std::make_unique<TPdfXrefEntry>(std::move(object)));
    return raw;
}

TPdfXrefEntry& TPdfXref::GetItem(int objectId) const {
    if (objectId < 0 || objectId >= ItemCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(objectId) + ")");
    return *FXrefEntries[objectId];
}

TPdfObject* TPdfXref::GetObject(int objectId) const { return GetItem(objectId).Value(); }

void TPdfXref::WriteToStream(std::string& out) const {
    out += "xref\r\n0 " + std::to_string(ItemCount()) + "\r\n";
    for (const auto& e : FXrefEntries) {
        out += e->AsString();
        out += "\r\n";
    }
}

void TPdfHeader::WriteToStream(std::string& out) const { out += "%PDF-1.2 \r\n"; }

TPdfTrailer::TPdfTrailer(TPdfObjectMgr* objectMgr) : FAttributes(std::make_unique<TPdfDictionary>(objectMgr)) {
    FAttributes->AddNumberItem("Size", 0);
}

void TPdfTrailer::WriteToStream(std::string& out) {
    out += "trailer\r\n";
    FAttributes->WriteToStream(out);
    out += "\r\nstartxref\r\n" + std::to_string(FXrefAddress) + "\r\n%%EOF\r\n";
}

// ---- information ----

std::string TPdfInfo::textOf(const char* key) const {
    TPdfText* t = Data()->PdfTextByName(key);
    return t ? t->Value() : std::string();
}

void TPdfInfo::setText(const char* key, const std::string& value) {
    Data()->AddItem(key, std::make_unique<TPdfText>(value));
}

travesa::DateTime TPdfInfo::dateOf(const char* key) const {
    TPdfText* t = Data()->PdfTextByName(key);
    if (!t) return {};
    try {
        return ParsePdfDate(t->Value());
    } catch (const std::invalid_argument&) {
        return {};
    }
}

// ---- catalog ----

TPdfPageLayout TPdfCatalog::PageLayout() const {
    return memberOf<TPdfPageLayout>(Data()->PdfNameByName("PageLayout"), kPageLayoutNames);
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout value) {
    const char* name = kPageLayoutNames[static_cast<int>(value)];
    if (TPdfName* n = Data()->PdfNameByName("PageLayout"))
        n->SetValue(name);
    else
        Data()->AddNameItem("PageLayout", name);
}

TPdfPageMode TPdfCatalog::PageMode() const {
    return memberOf<TPdfPageMode>(Data()->PdfNameByName("PageMode"), kPageModeNames);
}

void TPdfCatalog::SetPageMode(TPdfPageMode value) {
    const char* name = kPageModeNames[static_cast<int>(value)];
    if (TPdfName* n = Data()->PdfNameByName("PageMode"))
        n->SetValue(name);
    else
        Data()->AddNameItem("PageMode", name);
}

TPdfPageMode TPdfCatalog::NonFullScreenPageMode() const {
    TPdfDictionary* prefs = Data()->PdfDictionaryByName("ViewerPreferences");
    return memberOf<TPdfPageMode>(prefs ? prefs->PdfNameByName("NonFullScreenPageMode") : nullptr,
                                  kPageModeNames);
}

void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode value) {
    TPdfDictionary* prefs = Data()->PdfDictionaryByName("ViewerPreferences");
    if (!prefs) prefs = Data()->AddItem("ViewerPreferences", std::make_unique<TPdfDictionary>());
    if (value == TPdfPageMode::pmUseNone || value == TPdfPageMode::pmFullScreen)
        prefs->RemoveItem("NonFullScreenPageMode");
    else
        prefs->AddNameItem("NonFullScreenPageMode", kPageModeNames[static_cast<int>(value)]);
}

TPdfViewerPreferences TPdfCatalog::ViewerPreference() const {
    TPdfViewerPreferences result;
    TPdfDictionary* prefs = Data()->PdfDictionaryByName("ViewerPreferences");
    if (!prefs) return result;
    for (int i = 0; i < 5; ++i) {
        TPdfBoolean* b = prefs->PdfBooleanByName(kViewerPreferenceNames[i]);
        if (b && b->Value()) result.insert(static_cast<TPdfViewerPreference>(i));
    }
    return result;
}

void TPdfCatalog::SetViewerPreference(const TPdfViewerPreferences& value) {
    TPdfDictionary* prefs = Data()->PdfDictionaryByName("ViewerPreferences");
    if (!prefs) {
        if (value.empty()) return;
        prefs = Data()->AddItem("ViewerPreferences", std::make_unique<TPdfDictionary>());
    }
    for (int i = 0; i < 5; ++i) {
        if (value.count(static_cast<TPdfViewerPreference>(i)))
            prefs->AddItem(kViewerPreferenceNames[i], std::make_unique<TPdfBoolean>(true));
        else
            prefs->RemoveItem(kViewerPreferenceNames[i]);
    }
}

TPdfDictionary* TPdfCatalog::Pages() const { return Data()->PdfDictionaryByName("Pages"); }

void TPdfCatalog::SetPages(TPdfDictionary& pages) {
    if (GetDictionaryType(pages) == "Pages") Data()->AddItem("Pages", pages);
}

// ---- destinations ----

TPdfDestination::TPdfDestination(TPdfDoc& doc) : FDoc(doc), FPage(nullptr) {
    if (!doc.HasDoc()) throw EPdfInvalidOperation("TPdfDestination --cannot destination object.");
    FPage = &doc.Canvas().Page();
}

void TPdfDestination::SetZoom(float zoom) {
    if (zoom < 0) throw EPdfInvalidValue("Zoom property cannot set to under 0.");
    if (zoom > 10) throw EPdfInvalidValue("Zoom property cannot set to over 10.");
    FZoom = zoom;
}

int TPdfDestination::PageHeight() const {
    TPdfArray* box = FPage->PdfArrayByName("MediaBox");
    if (box && box->ItemCount() >= 4)
        if (auto* n = dynamic_cast<TPdfNumber*>(box->Items(3))) return n->Value();
    return FDoc.DefaultPageHeight();
}

std::unique_ptr<TPdfArray> TPdfDestination::GetValue() const {
    auto result = std::make_unique<TPdfArray>(&FDoc.Xref());
    result->AddItem(*FPage);
    result->AddItem(std::make_unique<TPdfName>(kDestinationTypeNames[static_cast<int>(FType)]));
    auto num = [&](int v) { result->AddItem(std::make_unique<TPdfNumber>(v)); };
    auto numOrNull = [&](int v) {
        if (v < 0)
            result->AddItem(std::make_unique<TPdfNull>());
        else
            num(v);
    };
    switch (FType) {
        case TPdfDestinationType::dtXYZ:
            num(Left());
            num(Top());
            result->AddItem(std::make_unique<TPdfReal>(FZoom));
            break;
        case TPdfDestinationType::dtFit:
        case TPdfDestinationType::dtFitB:
            break;
        case TPdfDestinationType::dtFitH:
        case TPdfDestinationType::dtFitBH:
            num(Top());
            break;
        case TPdfDestinationType::dtFitV:
        case TPdfDestinationType::dtFitBV:
            num(Left());
            break;
        case TPdfDestinationType::dtFitR:
            num(Left());
            num(Bottom());
            numOrNull(Right());
            numOrNull(Top());
            break;
    }
    return result;
}

// ---- outlines ----

TPdfOutlineEntry::TPdfOutlineEntry(TPdfOutlineEntry* parent) {
    if (!parent) throw EPdfError("CreateEntry --invalid parent.");
    FParent = parent;
    FDoc = parent->FDoc;
    SetData(FDoc->Xref().Register(std::make_unique<TPdfDictionary>(&FDoc->Xref())));
}

TPdfOutlineEntry::TPdfOutlineEntry(TPdfDoc& doc) : FDoc(&doc) {
    SetData(doc.Xref().Register(std::make_unique<TPdfDictionary>(&doc.Xref())));
}

TPdfOutlineRoot::TPdfOutlineRoot(TPdfDoc& doc) : TPdfOutlineEntry(doc) {
    Data()->AddNameItem("Type", "Outlines");
    FOpened = true;
}

TPdfOutlineEntry* TPdfOutlineEntry::AddChild() {
    for (TPdfOutlineEntry* e = this; e; e = e->FParent) ++e->FCount;
    auto child = std::make_unique<TPdfOutlineEntry>(this);
    TPdfOutlineEntry* raw = child.get();
    FDoc->FOutlineEntries.push_back(std::move(child));
    if (!FFirst) FFirst = raw;
    if (FLast) {
        FLast->FNext = raw;
        raw->FPrev = FLast;
    }
    FLast = raw;
    return raw;
}

void TPdfOutlineEntry::Save() {
    TPdfDictionary& d = *Data();
    d.AddNumberItem("Count", FOpened ? FCount : -FCount);
    d.AddItem("Title", std::make_unique<TPdfText>(FTitle));
    // Readers need the way back up the tree.
    d.AddItem("Parent", *FParent->Data());
    if (FDest) d.AddItem("Dest", FDest->GetValue());
    if (FFirst) {
        d.AddItem("First", *FFirst->Data());
        FFirst->Save();
    }
    if (FLast) d.AddItem("Last", *FLast->Data());
    if (FPrev) d.AddItem("Prev", *FPrev->Data());
    if (FNext) {
        d.AddItem("Next", *FNext->Data());
        FNext->Save();
    }
}

void TPdfOutlineRoot::Save() {
    TPdfDictionary& d = *Data();
    d.AddNumberItem("Count", FCount);
    if (FFirst) {
        d.AddItem("First", *FFirst->Data());
        FFirst->Save();
    }
    if (FLast) d.AddItem("Last", *FLast->Data());
}

// ---- the document ----

TPdfDoc::TPdfDoc(const travesa::Clock& clock) : FClock(clock), FCanvas(std::make_unique<TPdfCanvas>(this)) {}

TPdfDoc::~TPdfDoc() { FreeDoc(); }

void TPdfDoc::FreeDoc() {
    if (!FHasDoc) return;
    FCanvas->Reset();
    FCurrentPages = nullptr;
    FOutlineRoot = nullptr;
    FXObjectList.reset();
    FDestinations.clear();
    FOutlineEntries.clear();
    FFontList.clear();
    FRoot.reset();
    FInfo.reset();
    FTrailer.reset();
    FHeader.reset();
    FXref.reset();
    FHasDoc = false;
}

void TPdfDoc::NewDoc() {
    FreeDoc();
    FXref = std::make_unique<TPdfXref>();
    FHeader = std::make_unique<TPdfHeader>();
    FTrailer = std::make_unique<TPdfTrailer>(FXref.get());
    FXObjectList = std::make_unique<TPdfArray>(FXref.get());

    auto* catalog = FXref->Register(std::make_unique<TPdfDictionary>(FXref.get()));
    catalog->AddNameItem("Type", "Catalog");
    FTrailer->Attributes().AddItem("Root", *catalog);
    FRoot = std::make_unique<TPdfCatalog>();
    FRoot->SetData(catalog);
    FHasDoc = true;  // the outline root and destinations ask for an open document

    if (FUseOutlines) {
        auto root = std::make_unique<TPdfOutlineRoot>(*this);
        FOutlineRoot = root.get();
        FOutlineEntries.push_back(std::move(root));
        catalog->AddItem("Outlines", *FOutlineRoot->Data());
    }

    auto* info = FXref->Register(std::make_unique<TPdfDictionary>(FXref.get()));
    info->AddItem("Producer", std::make_unique<TPdfText>(kProducer));
    FTrailer->Attributes().AddItem("Info", *info);
    FInfo = std::make_unique<TPdfInfo>(FClock);
    FInfo->SetData(info);
    FInfo->SetCreationDate();

    auto* pages = FXref->Register(std::make_unique<TPdfDictionary>(FXref.get()));
    pages->AddNameItem("Type", "Pages");
    pages->AddItem("Kids", std::make_unique<TPdfArray>(FXref.get()));
    pages->AddNumberItem("Count", 0);
    FRoot->SetPages(*pages);
    FCurrentPages = pages;
}

TPdfDictionary* TPdfDoc::AddPage() {
    if (!FCurrentPages) throw EPdfInvalidOperation("AddPage --current pages null.");
    auto* page = FXref->Register(std::make_unique<TPdfDictionary>(FXref.get()));
    AddPageToPages(*FCurrentPages, *page);
    page->AddNameItem("Type", "Page");
    page->AddItem("Parent", *FCurrentPages);
    page->AddItem("MediaBox", TPdfArray::CreateNumArray(FXref.get(), {0, 0, FDefaultPageWidth, FDefaultPageHeight}));
    auto resources = std::make_unique<TPdfDictionary>(FXref.get());
    resources->AddItem("Font", std::make_unique<TPdfDictionary>(FXref.get()));
    resources->AddItem("XObject", std::make_unique<TPdfDictionary>(FXref.get()));
    auto procSet = std::make_unique<TPdfArray>(FXref.get());
    for (const char* p : {"PDF", "Text", "ImageC"}) procSet->AddItem(std::make_unique<TPdfName>(p));
    resources->AddItem("ProcSet", std::move(procSet));
    page->AddItem("Resources", std::move(resources));
    auto* contents = FXref->Register(std::make_unique<TPdfStream>(FXref.get()));
    page->AddItem("Contents", *contents);
    FCanvas->SetPage(page);
    return page;
}

TPdfFont* TPdfDoc::GetFont(const std::string& fontName) {
    if (!FHasDoc) throw EPdfInvalidOperation("GetFont --document is null.");
    for (const auto& f : FFontList)
        if (f->Name() == fontName) return f.get();
    std::unique_ptr<TPdfFont> font = CreateFontByName(*FXref, fontName);
    if (!font) throw EPdfError("CreateFont --InvalidFontName:" + fontName);
    TRAVESA_STRING_COPY_WARNINGS_OFF
    font->Data()->AddNameItem("Name", "F" + std::to_string(FFontList.size()));
    TRAVESA_STRING_COPY_WARNINGS_ON
    FFontList.push_back(std::move(font));
    return FFontList.back().get();
}

TPdfImage* TPdfDoc::AddXObject(const std::string& name, std::unique_ptr<TPdfImage> xObject) {
    if (GetXObject(name)) throw EPdfError("AddImage --the image named " + name + " is already exists..");
    if (!xObject || GetDictionaryType(xObject->Attributes()) != "XObject" || !xObject->Attributes().PdfNameByName("Subtype") ||
        xObject->Attributes().PdfNameByName("Subtype")->Value() != "Image")
        throw EPdfError("AddImage --the image is not valid TPdfImage..");
    TPdfImage* image = FXref->Register(std::move(xObject));
    registerXObjectName(*image, name);
    return image;
}

TPdfXObject* TPdfDoc::RegisterXObject(std::unique_ptr<TPdfXObject> object, const std::string& name) {
    if (!object) throw EPdfInvalidValue("RegisterXObject --AObject is null");
    if (GetDictionaryType(object->Attributes()) != "XObject") throw EPdfInvalidValue("RegisterXObject --not XObject");
    if (!object->Attributes().ValueByName("Name") && GetXObject(name))
        throw EPdfInvalidValue("RegisterXObject --dupulicate name: " + name);
    TPdfXObject* registered = FXref->Register(std::move(object));
    registerXObjectName(*registered, name);
    return registered;
}

void TPdfDoc::registerXObjectName(TPdfXObject& object, const std::string& name) {
    if (object.Attributes().ValueByName("Name")) return;
    if (GetXObject(name)) throw EPdfInvalidValue("RegisterXObject --dupulicate name: " + name);
    FXObjectList->AddItem(object);
    object.Attributes().AddNameItem("Name", name);
}

TPdfXObject* TPdfDoc::GetXObject(const std::string& name) const {
    if (!FXObjectList) return nullptr;
    for (int i = 0; i < FXObjectList->ItemCount(); ++i) {
        auto* x = dynamic_cast<TPdfXObject*>(FXObjectList->Items(i));
        if (!x) continue;
        TPdfName* n = x->Attributes().PdfNameByName("Name");
        if (n && n->Value() == name) return x;
    }
    return nullptr;
}

TPdfDictionary* TPdfDoc::CreateAnnotation(TPdfAnnotationSubType type, const TPdfRect& rect) {
    if (!FHasDoc) throw EPdfInvalidOperation("AddAnotation --document is null.");
    auto* annot = FXref->Register(std::make_unique<TPdfDictionary>(FXref.get()));
    annot->AddNameItem("Type", "Annot");
    annot->AddNameItem("Subtype", kAnnotationSubTypeNames[static_cast<int>(type)]);
    auto r = std::make_unique<TPdfArray>(FXref.get());
    for (float v : {rect.Left, rect.Top, rect.Right, rect.Bottom}) r->AddItem(std::make_unique<TPdfReal>(v));
    annot->AddItem("Rect", std::move(r));
    TPdfDictionary& page = FCanvas->Page();
    TPdfArray* annots = page.PdfArrayByName("Annots");
    if (!annots) annots = page.AddItem("Annots", std::make_unique<TPdfArray>());
    annots->AddItem(*annot);
    return annot;
}

TPdfDestination* TPdfDoc::CreateDestination() {
    FDestinations.push_back(std::make_unique<TPdfDestination>(*this));
    return FDestinations.back().get();
}

void TPdfDoc::SaveToStream(std::string& out) {
    if (!FHasDoc) throw EPdfInvalidOperation("SaveToStream --there is no document to save.");
    FCanvas->Page();  // a document without pages cannot be saved
    FInfo->SetModDate();
    if (FRoot->OpenAction())
        FRoot->Data()->AddItem("OpenAction", FRoot->OpenAction()->GetValue());
    else
        FRoot->Data()->RemoveItem("OpenAction");
    if (FUseOutlines) FOutlineRoot->Save();

    out.clear();
    FHeader->WriteToStream(out);
    for (int i = 1; i < FXref->ItemCount(); ++i) {
        TPdfXrefEntry& entry = FXref->GetItem(i);
        entry.SetByteOffset(static_cast<int>(out.size()));
        entry.Value()->WriteValueToStream(out);
    }
    FTrailer->SetXrefAddress(static_cast<int>(out.size()));
    FXref->WriteToStream(out);
    FTrailer->Attributes().PdfNumberByName("Size")->SetValue(FXref->ItemCount());
    FTrailer->WriteToStream(out);
}

void TPdfDoc::SaveToFile(const std::filesystem::path& path) {
    std::string bytes;
    SaveToStream(bytes);
    travesa::writeFileAtomic(path, bytes);
}

void TPdfDoc::SetVirtualMode() {
    NewDoc();
    AddPage();
    FCanvas->SetVirtual(true);
}

TPdfCanvas& TPdfDoc::Canvas() const {
    if (!FHasDoc) throw EPdfInvalidOperation("GetCanvas --Document is null");
    return *FCanvas;
}

TPdfInfo& TPdfDoc::Info() const {
    if (!FHasDoc) throw EPdfInvalidOperation("GetInfo --this method can not use this state..");
    return *FInfo;
}

TPdfCatalog& TPdfDoc::Root() const {
    if (!FHasDoc) throw EPdfInvalidOperation("GetRoot --this method can not use this state..");
    return *FRoot;
}

TPdfOutlineRoot& TPdfDoc::OutlineRoot() const {
    if (!FHasDoc) throw EPdfInvalidOperation("GetOutlineRoot --document is null..");
    if (!FOutlineRoot) throw EPdfInvalidOperation("GetOutlineRoot --not use outline mode..");
    return *FOutlineRoot;
}

TPdfXref& TPdfDoc::Xref() const {
    if (!FXref) throw EPdfInvalidOperation("GetXref --document is null.");
    return *FXref;
}

void AddPageToPages(TPdfDictionary& pages, TPdfDictionary& page) {
    TPdfArray* kids = pages.PdfArrayByName("Kids");
    kids->AddItem(page);
    pages.AddNumberItem("Count", kids->ItemCount());
}

TPdfDictionary* GetResourceDictionary(const TPdfDictionary& page, const std::string& name) {
    TPdfDictionary* resources = page.PdfDictionaryByName("Resources");
    return resources ? resources->PdfDictionaryByName(name) : nullptr;
}

}  // namespace vistrel
