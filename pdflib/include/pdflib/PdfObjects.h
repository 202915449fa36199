#pragma once
// The value layer of Vistrel's PDF writer: every PDF value kind, its exact
// text form, direct / indirect / referenced objects, and the text helpers the
// document, fonts and canvas share.
//
// Text values are UTF-8 inside; they become windows-1252 bytes only when they
// are written (WinAnsiEncoding is what the fonts declare). Byte streams are
// plain std::string buffers.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"

namespace vistrel {

// The writer's general error; the specific kinds derive from it.
class EPdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A value that may not be used.
class EPdfInvalidValue : public EPdfError {
public:
    using EPdfError::EPdfError;
};
// An operation that the present state forbids.
class EPdfInvalidOperation : public EPdfError {
public:
    using EPdfError::EPdfError;
};
// A picture that an image creator cannot take.
class EPdfInvalidImageFormat : public EPdfError {
public:
    using EPdfError::EPdfError;
};

enum class TPdfObjectType { otDirectObject, otIndirectObject, otVirtualObject };
enum class TPdfAlignment { paLeftJustify, paRightJustify, paCenter };

// A colour laid out red in the low byte, then green, then blue.
using TPdfColor = int32_t;
constexpr TPdfColor PdfRGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

struct TPdfRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TPdfObject;

// Hands out object numbers; the document's cross-reference table is the only one.
class TPdfObjectMgr {
public:
    virtual ~TPdfObjectMgr() = default;
    // Takes a direct object, numbers it and keeps it; returns it.
    virtual TPdfObject* AddObject(std::unique_ptr<TPdfObject> object) = 0;
    virtual TPdfObject* GetObject(int objectId) const = 0;

    template <class T>
    T* Register(std::unique_ptr<T> object) {
        return static_cast<T*>(AddObject(std::move(object)));
    }
};

class TPdfObject {
public:
    TPdfObject() = default;
    virtual ~TPdfObject() = default;
    TPdfObject(const TPdfObject&) = delete;
    TPdfObject& operator=(const TPdfObject&) = delete;

    TPdfObjectType ObjectType() const { return FObjectType; }
    int ObjectNumber() const { return FObjectNumber; }
    int GenerationNumber() const { return FGenerationNumber; }
    bool IsReferenced() const { return FObjectType != TPdfObjectType::otDirectObject; }

    // Only the object manager calls this when it registers the object.
    void SetObjectNumber(int value);

    // The form used inside another object: the value, or "n g R".
    void WriteToStream(std::string& out);
    // The top-level "n g obj ... endobj" form; indirect objects only.
    void WriteValueToStream(std::string& out);

protected:
    virtual void WriteBody(std::string& out);
    TPdfObjectType FObjectType = TPdfObjectType::otDirectObject;
    int FObjectNumber = -1;
    int FGenerationNumber = 0;
};

// Stands for an indirect object inside a container; owns nothing.
class TPdfVirtualObject final : public TPdfObject {
public:
    explicit TPdfVirtualObject(int objectId);
};

class TPdfNull final : public TPdfObject {
protected:
    void WriteBody(std::string& out) override;
};

class TPdfBoolean final : public TPdfObject {
public:
    explicit TPdfBoolean(bool value = false) : FValue(value) {}
    bool Value() const { return FValue; }
    void SetValue(bool v) { FValue = v; }

protected:
    void WriteBody(std::string& out) override;

private:
    bool FValue;
};

class TPdfNumber final : public TPdfObject {
public:
    explicit TPdfNumber(int32_t value = 0) : FValue(value) {}
    int32_t Value() const { return FValue; }
    void SetValue(int32_t v) { FValue = v; }

protected:
    void WriteBody(std::string& out) override;

private:
    int32_t FValue;
};

class TPdfReal final : public TPdfObject {
public:
    explicit TPdfReal(double value = 0) : FValue(value) {}
    double Value() const { return FValue; }
    void SetValue(double v) { FValue = v; }

protected:
    void WriteBody(std::string& out) override;

private:
    double FValue;
};

// A byte string: literal, or hexadecimal when it holds characters beyond the BMP.
class TPdfString final : public TPdfObject {
public:
    explicit TPdfString(std::string value = {}) : FValue(std::move(value)) {}
    const std::string& Value() const { return FValue; }
    void SetValue(std::string v) { FValue = std::move(v); }

protected:
    void WriteBody(std::string& out) override;

private:
    std::string FValue;
};

// A text string: literal, or UTF-16BE tagged with a language when it holds
// characters beyond the BMP.
class TPdfText final : public TPdfObject {
public:
    explicit TPdfText(std::string value = {}) : FValue(std::move(value)) {}
    const std::string& Value() const { return FValue; }
    void SetValue(std::string v) { FValue = std::move(v); }

protected:
    void WriteBody(std::string& out) override;

private:
    std::string FValue;
};

class TPdfName final : public TPdfObject {
public:
    explicit TPdfName(std::string value = {}) : FValue(std::move(value)) {}
    const std::string& Value() const { return FValue; }
    void SetValue(std::string v) { FValue = std::move(v); }

protected:
    void WriteBody(std::string& out) override;

private:
    std::string FValue;
};

class TPdfArray final : public TPdfObject {
public:
    explicit TPdfArray(TPdfObjectMgr* objectMgr = nullptr) : FObjectMgr(objectMgr) {}
    static std::unique_ptr<TPdfArray> CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     std::initializer_list<int32_t> values);
    static std::unique_ptr<TPdfArray> CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     const std::vector<int32_t>& values);

    // Takes a direct object (or a virtual one); returns the stored item.
    template <class T>
    T* AddItem(std::unique_ptr<T> item) {
        T* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
    // An indirect or virtual object is added as a new reference to it; a
    // direct object that is already an item is left alone.
    void AddItem(const TPdfObject& item);

    // The item, a reference resolved through the manager (null without one).
    TPdfObject* Items(int index) const;
    int ItemCount() const { return static_cast<int>(FArray.size()); }
    TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }

    // The first name item with exactly this value, or null.
    TPdfObject* FindName(std::string_view name) const;
    bool RemoveName(std::string_view name);

protected:
    void WriteBody(std::string& out) override;

private:
    void AddOwned(std::unique_ptr<TPdfObject> item);
    TPdfObject* Resolve(TPdfObject* item) const;
    std::vector<std::unique_ptr<TPdfObject>> FArray;
    TPdfObjectMgr* FObjectMgr;
};

class TPdfDictionaryElement {
public:
    TPdfDictionaryElement(std::string key, std::unique_ptr<TPdfObject> value, bool internal = false);
    const std::string& Key() const { return FKey->Value(); }
    TPdfObject* Value() const { return FValue.get(); }
    bool IsInternal() const { return FIsInternal; }

private:
    std::unique_ptr<TPdfName> FKey;
    std::unique_ptr<TPdfObject> FValue;
    bool FIsInternal;
};

class TPdfDictionary final : public TPdfObject {
public:
    explicit TPdfDictionary(TPdfObjectMgr* objectMgr = nullptr) : FObjectMgr(objectMgr) {}

    // Replaces any element with this key; the new one goes to the end.
    template <class T>
    T* AddItem(std::string_view key, std::unique_ptr<T> value) {
        T* raw = value.get();
        AddElement(key, std::move(value), false);
        return raw;
    }
    // Adds a reference to an indirect (or virtual) object.
    void AddItem(std::string_view key, const TPdfObject& referenced);
    // Kept, found and replaced like any element, never written.
    template <class T>
    T* AddInternalItem(std::string_view key, std::unique_ptr<T> value) {
        T* raw = value.get();
        AddElement(key, std::move(value), true);
        return raw;
    }
    void AddInternalItem(std::string_view key, const TPdfObject& referenced);
    TPdfNumber* AddNumberItem(std::string_view key, int32_t value);
    TPdfName* AddNameItem(std::string_view key, std::string value);
    void RemoveItem(std::string_view key);

    // The value of the key, references resolved through the manager; null when absent.
    TPdfObject* ValueByName(std::string_view key) const;
    // The value taken as that kind; null when absent or of another kind.
    TPdfBoolean* PdfBooleanByName(std::string_view key) const;
    TPdfNumber* PdfNumberByName(std::string_view key) const;
    TPdfText* PdfTextByName(std::string_view key) const;
    TPdfReal* PdfRealByName(std::string_view key) const;
    TPdfString* PdfStringByName(std::string_view key) const;
    TPdfName* PdfNameByName(std::string_view key) const;
    TPdfDictionary* PdfDictionaryByName(std::string_view key) const;
    TPdfArray* PdfArrayByName(std::string_view key) const;

    const TPdfDictionaryElement& Items(int index) const;
    int ItemCount() const { return static_cast<int>(FArray.size()); }
    TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }

protected:
    void WriteBody(std::string& out) override;

private:
    void AddElement(std::string_view key, std::unique_ptr<TPdfObject> value, bool internal);
    std::vector<std::unique_ptr<TPdfDictionaryElement>> FArray;
    TPdfObjectMgr* FObjectMgr;
};

// Attributes plus bytes. Data go out as stored: the writer compresses nothing.
class TPdfStream : public TPdfObject {
public:
    explicit TPdfStream(TPdfObjectMgr* objectMgr = nullptr);
    TPdfDictionary& Attributes() { return *FAttributes; }
    const TPdfDictionary& Attributes() const { return *FAttributes; }
    std::string& Stream() { return FStream; }
    const std::string& Stream() const { return FStream; }

protected:
    void WriteBody(std::string& out) override;

private:
    std::unique_ptr<TPdfDictionary> FAttributes;
    std::string FStream;
};

// Bytes written exactly as they stand.
class TPdfBinary final : public TPdfObject {
public:
    std::string& Stream() { return FStream; }
    const std::string& Stream() const { return FStream; }

protected:
    void WriteBody(std::string& out) override;

private:
    std::string FStream;
};

class TPdfXObject : public TPdfStream {
public:
    using TPdfStream::TPdfStream;
};

class TPdfImage final : public TPdfXObject {
public:
    using TPdfXObject::TPdfXObject;
};

// ---- shared text helpers ----

// Writes UTF-8 text as windows-1252 bytes ("?" for characters without one).
void WriteAnsiText(std::string_view text, std::string& out);
// Backslash-escapes ( ) \ CR LF TAB BS FF.
std::string EscapeLiteralText(std::string_view text);
// Name characters outside ! .. ~ and the delimiters become #XX (windows-1252 byte).
std::string EscapeNameChars(std::string_view text);
// Each UTF-16 code unit in upper-case hex, two digits up to FF, four above.
std::string TextToHex(std::string_view text);
// Each UTF-16 code unit as four upper-case hex digits (big-endian).
std::string TextToUtf16Hex(std::string_view text);
// Byte-order mark plus the language escape for "en".
std::string UnicodeTextPrefix();
// True when the text holds a character beyond the Basic Multilingual Plane.
bool HasSurrogates(std::string_view text);
// Characters of the text (a character beyond the BMP counts once).
int CountTextChars(std::string_view text);

// The general decimal form: at most 15 significant digits, no trailing zeros,
// "." always, never "-0".
std::string FormatReal(double value);
// Content-stream operands: two decimals at most, halves up, toward zero below 0.
std::string FormatCoordinate(double value);

// "D:YYYYMMDDHHMMSS" of the clock's local time now.
std::string FormatPdfDate(const travesa::Clock& clock);
// Reads the 16-character form; throws std::invalid_argument otherwise.
travesa::DateTime ParsePdfDate(std::string_view text);

// The text of the dictionary's Type name; empty when it has none.
std::string GetDictionaryType(const TPdfDictionary& dictionary);
TPdfRect BuildRect(float left, float top, float right, float bottom);

}  // namespace vistrel
