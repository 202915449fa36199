#include "pdflib/PdfObjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/Encoding.h"

namespace vistrel {

namespace {

const char* const kCrLf = "\r\n";

void appendInt(std::string& out, long long value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void appendHex(std::string& out, unsigned value, int minDigits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", minDigits, value);
    out += buf;
}

// The UTF-16 code units of a UTF-8 text.
std::u16string toUtf16(std::string_view text) {
    std::u16string units;
    for (char32_t c : travesa::utf8ToUtf32(text)) {
        if (c > 0xFFFF) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

template <class T>
T* as(TPdfObject* object) {
    return dynamic_cast<T*>(object);
}

}  // namespace

// ---- TPdfObject ----

void TPdfObject::SetObjectNumber(int value) {
    FObjectNumber = value;
    FObjectType = value > 0 ? TPdfObjectType::otIndirectObject : TPdfObjectType::otDirectObject;
}

void TPdfObject::WriteBody(std::string&) {}

void TPdfObject::WriteToStream(std::string& out) {
    if (FObjectType == TPdfObjectType::otDirectObject) {
        WriteBody(out);
        return;
    }
    appendInt(out, FObjectNumber);
    out += ' ';
    appendInt(out, FGenerationNumber);
    out += " R";
}

void TPdfObject::WriteValueToStream(std::string& out) {
    if (FObjectType != TPdfObjectType::otIndirectObject)
        throw EPdfInvalidOperation("internal error wrong object type");
    appendInt(out, FObjectNumber);
    out += ' ';
    appendInt(out, FGenerationNumber);
    out += " obj";
    out += kCrLf;
    WriteBody(out);
    out += kCrLf;
    out += "endobj";
    out += kCrLf;
}

TPdfVirtualObject::TPdfVirtualObject(int objectId) {
    FObjectType = TPdfObjectType::otVirtualObject;
    FObjectNumber = objectId;
}

void TPdfNull::WriteBody(std::string& out) { out += "null"; }

void TPdfBoolean::WriteBody(std::string& out) { out += FValue ? "true" : "false"; }

void TPdfNumber::WriteBody(std::string& out) { appendInt(out, FValue); }

void TPdfReal::WriteBody(std::string& out) { out += FormatReal(FValue); }

void TPdfString::WriteBody(std::string& out) {
    if (HasSurrogates(FValue)) {
        out += '<';
        out += TextToHex(FValue);
        out += '>';
    } else {
        out += '(';
        WriteAnsiText(EscapeLiteralText(FValue), out);
        out += ')';
    }
}

void TPdfText::WriteBody(std::string& out) {
    if (HasSurrogates(FValue)) {
        out += '<';
        out += UnicodeTextPrefix();
        out += TextToUtf16Hex(FValue);
        out += '>';
    } else {
        out += '(';
        WriteAnsiText(EscapeLiteralText(FValue), out);
        out += ')';
    }
}

void TPdfName::WriteBody(std::string& out) {
    out += '/';
    out += EscapeNameChars(FValue);
}

// ---- TPdfArray ----

std::unique_ptr<TPdfArray> TPdfArray::CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     std::initializer_list<int32_t> values) {
    return CreateNumArray(objectMgr, std::vector<int32_t>(values));
}

std::unique_ptr<TPdfArray> TPdfArray::CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     const std::vector<int32_t>& values) {
    auto array = std::make_unique<TPdfArray>(objectMgr);
    for (int32_t v : values) array->AddItem(std::make_unique<TPdfNumber>(v));
    return array;
}

void TPdfArray::AddOwned(std::unique_ptr<TPdfObject> item) {
    if (!item) throw EPdfInvalidValue("internal error. wrong object.");
    if (item->ObjectType() == TPdfObjectType::otIndirectObject)
        throw EPdfInvalidOperation("AddItem --an indirect object belongs to the object manager.");
    FArray.push_back(std::move(item));
}

void TPdfArray::AddItem(const TPdfObject& item) {
    if (item.IsReferenced()) {
        FArray.push_back(std::make_unique<TPdfVirtualObject>(item.ObjectNumber()));
        return;
    }
    for (const auto& held : FArray)
        if (held.get() == &item) return;
    throw EPdfInvalidOperation("AddItem --a direct object must be handed over.");
}

TPdfObject* TPdfArray::Resolve(TPdfObject* item) const {
    if (item->ObjectType() != TPdfObjectType::otVirtualObject) return item;
    return FObjectMgr ? FObjectMgr->GetObject(item->ObjectNumber()) : nullptr;
}

TPdfObject* TPdfArray::Items(int index) const {
    if (index < 0 || index >= ItemCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return Resolve(FArray[index].get());
}

TPdfObject* TPdfArray::FindName(std::string_view name) const {
    for (const auto& held : FArray) {
        auto* n = as<TPdfName>(Resolve(held.get()));
        if (n && n->Value() == name) return n;
    }
    return nullptr;
}

bool TPdfArray::RemoveName(std::string_view name) {
    for (auto it = FArray.begin(); it != FArray.end(); ++it) {
        auto* n = as<TPdfName>(Resolve(it->get()));
        if (n && n->Value() == name) {
            FArray.erase(it);  // destroys a direct item or the reference stand-in
            return true;
        }
    }
    return false;
}

void TPdfArray::WriteBody(std::string& out) {
    out += '[';
    for (auto& item : FArray) {
        item->WriteToStream(out);
        out += ' ';
    }
    out += ']';
}

// ---- TPdfDictionary ----

TPdfDictionaryElement::TPdfDictionaryElement(std::string key, std::unique_ptr<TPdfObject> value,
                                             bool internal)
    : FKey(std::make_unique<TPdfName>(std::move(key))), FValue(std::move(value)), FIsInternal(internal) {
    if (!FValue) throw EPdfInvalidValue("internal error. wrong object.");
}

void TPdfDictionary::AddElement(std::string_view key, std::unique_ptr<TPdfObject> value, bool internal) {
    if (!value) throw EPdfInvalidValue("internal error. wrong object.");
    if (value->ObjectType() == TPdfObjectType::otIndirectObject)
        throw EPdfInvalidOperation("AddItem --an indirect object belongs to the object manager.");
    RemoveItem(key);
    FArray.push_back(std::make_unique<TPdfDictionaryElement>(std::string(key), std::move(value), internal));
}

void TPdfDictionary::AddItem(std::string_view key, const TPdfObject& referenced) {
    if (!referenced.IsReferenced())
        throw EPdfInvalidOperation("AddItem --a direct object must be handed over.");
    AddElement(key, std::make_unique<TPdfVirtualObject>(referenced.ObjectNumber()), false);
}

void TPdfDictionary::AddInternalItem(std::string_view key, const TPdfObject& referenced) {
    if (!referenced.IsReferenced())
        throw EPdfInvalidOperation("AddItem --a direct object must be handed over.");
    AddElement(key, std::make_unique<TPdfVirtualObject>(referenced.ObjectNumber()), true);
}

TPdfNumber* TPdfDictionary::AddNumberItem(std::string_view key, int32_t value) {
    return AddItem(key, std::make_unique<TPdfNumber>(value));
}

TPdfName* TPdfDictionary::AddNameItem(std::string_view key, std::string value) {
    return AddItem(key, std::make_unique<TPdfName>(std::move(value)));
}

void TPdfDictionary::RemoveItem(std::string_view key) {
    auto it = std::find_if(FArray.begin(), FArray.end(),
                           [&](const auto& e) { return e->Key() == key; });
    if (it != FArray.end()) FArray.erase(it);
}

TPdfObject* TPdfDictionary::ValueByName(std::string_view key) const {
    for (const auto& e : FArray) {
        if (e->Key() != key) continue;
        TPdfObject* v = e->Value();
        if (v->ObjectType() == TPdfObjectType::otVirtualObject)
            return FObjectMgr ? FObjectMgr->GetObject(v->ObjectNumber()) : nullptr;
        return v;
    }
    return nullptr;
}

TPdfBoolean* TPdfDictionary::PdfBooleanByName(std::string_view key) const { return as<TPdfBoolean>(ValueByName(key)); }
TPdfNumber* TPdfDictionary::PdfNumberByName(std::string_view key) const { return as<TPdfNumber>(ValueByName(key)); }
TPdfText* TPdfDictionary::PdfTextByName(std::string_view key) const { return as<TPdfText>(ValueByName(key)); }
TPdfReal* TPdfDictionary::PdfRealByName(std::string_view key) const { return as<TPdfReal>(ValueByName(key)); }
TPdfString* TPdfDictionary::PdfStringByName(std::string_view key) const { return as<TPdfString>(ValueByName(key)); }
TPdfName* TPdfDictionary::PdfNameByName(std::string_view key) const { return as<TPdfName>(ValueByName(key)); }
TPdfDictionary* TPdfDictionary::PdfDictionaryByName(std::string_view key) const { return as<TPdfDictionary>(ValueByName(key)); }
TPdfArray* TPdfDictionary::PdfArrayByName(std::string_view key) const { return as<TPdfArray>(ValueByName(key)); }

const TPdfDictionaryElement& TPdfDictionary::Items(int index) const {
    if (index < 0 || index >= ItemCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *FArray[index];
}

void TPdfDictionary::WriteBody(std::string& out) {
    out += "<<";
    out += kCrLf;
    for (auto& e : FArray) {
        if (e->IsInternal()) continue;
        out += '/';
        out += EscapeNameChars(e->Key());
        out += ' ';
        e->Value()->WriteToStream(out);
        out += kCrLf;
    }
    out += ">>";
}

// ---- streams ----

TPdfStream::TPdfStream(TPdfObjectMgr* objectMgr) : FAttributes(std::make_unique<TPdfDictionary>(objectMgr)) {
    FAttributes->AddNumberItem("Length", 0);
    FAttributes->AddItem("Filter", std::make_unique<TPdfArray>(objectMgr));
}

void TPdfStream::WriteBody(std::string& out) {
    // Nothing is compressed here, so a Flate filter would misdescribe the data.
    if (TPdfArray* filter = FAttributes->PdfArrayByName("Filter")) filter->RemoveName("FlateDecode");
    const auto size = static_cast<int32_t>(FStream.size());
    if (TPdfNumber* length = FAttributes->PdfNumberByName("Length"))
        length->SetValue(size);
    else
        FAttributes->AddNumberItem("Length", size);
    FAttributes->WriteToStream(out);
    out += kCrLf;
    out += "stream";
    out += kCrLf;
    out += FStream;
    out += '\n';
    out += "endstream";
}

void TPdfBinary::WriteBody(std::string& out) { out += FStream; }

// ---- text helpers ----

void WriteAnsiText(std::string_view text, std::string& out) { out += travesa::Utf8ToWin1252(text, '?'); }

std::string EscapeLiteralText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '(': out += "\\("; break;
            case ')': out += "\\)"; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: out += c;
        }
    }
    return out;
}

std::string EscapeNameChars(std::string_view text) {
    static const std::string_view kDelimiters = "#%()/<>[]{}";
    std::string out;
    for (char ch : travesa::Utf8ToWin1252(text, '?')) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 33 || b > 126 || kDelimiters.find(ch) != std::string_view::npos) {
            out += '#';
            appendHex(out, b, 2);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string TextToHex(std::string_view text) {
    std::string out;
    for (char16_t u : toUtf16(text)) appendHex(out, u, u > 0xFF ? 4 : 2);
    return out;
}

std::string TextToUtf16Hex(std::string_view text) {
    std::string out;
    for (char16_t u : toUtf16(text)) appendHex(out, u, 4);
    return out;
}

std::string UnicodeTextPrefix() { return "FEFF001B" + TextToHex("en") + "001B"; }

bool HasSurrogates(std::string_view text) {
    for (char32_t c : travesa::utf8ToUtf32(text))
        if (c > 0xFFFF) return true;
    return false;
}

int CountTextChars(std::string_view text) { return static_cast<int>(travesa::utf8ToUtf32(text).size()); }

std::string FormatReal(double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, r.ptr);
    if (text.find('e') == std::string::npos) return text;
    // PDF has no exponent form: very large or small values go out in full.
    const int intDigits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    const int decimals = std::clamp(15 - intDigits, 0, 40);
    char wide[400];
    r = std::to_chars(wide, wide + sizeof wide, value, std::chars_format::fixed, decimals);
    text.assign(wide, r.ptr);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text == "-0" || text.empty() ? "0" : text;
}

std::string FormatCoordinate(double value) {
    return FormatReal(std::trunc(value * 100 + 0.5) / 100);
}

std::string FormatPdfDate(const travesa::Clock& clock) {
    const travesa::DateTime d = clock.localNow();
    char buf[40];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
    return buf;
}

travesa::DateTime ParsePdfDate(std::string_view text) {
    if (text.size() != 16) throw std::invalid_argument("'" + std::string(text) + "' is not a valid date");
    auto field = [&](size_t pos, size_t len) {
        int v = 0;
        auto r = std::from_chars(text.data() + pos, text.data() + pos + len, v);
        if (r.ec != std::errc() || r.ptr != text.data() + pos + len)
            throw std::invalid_argument("'" + std::string(text.substr(pos, len)) + "' is not a valid integer value");
        return v;
    };
    travesa::DateTime d;
    d.year = field(2, 4);
    d.month = field(6, 2);
    d.day = field(8, 2);
    d.hour = field(10, 2);
    d.minute = field(12, 2);
    d.second = field(14, 2);
    if (!travesa::isValidDate(d.year, d.month, d.day) || d.hour > 23 || d.minute > 59 || d.second > 59)
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid date");
    return d;
}

std::string GetDictionaryType(const TPdfDictionary& dictionary) {
    TPdfName* type = dictionary.PdfNameByName("Type");
    return type ? type->Value() : std::string();
}

TPdfRect BuildRect(float left, float top, float right, float bottom) { return {left, top, right, bottom}; }

}  // namespace vistrel
