#include "core/AmountInWords.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace travesa {

AmountInWordsError::AmountInWordsError()
    : std::runtime_error("El total es menor a 0, se interrumpe la operación de generación de PDF") {}

namespace {

using Row = std::array<const char*, 10>;  // indexed by digit; [0] unused

struct Words {
    Row unit, teen, tens, hundredsMasc, hundredsFem;
    const char* shortOne;   // "UN "
    const char* twoMasc;    // masculine 2
    const char* hundredOne; // 100 exactly
    const char* hundredMore;// 101 to 199
    const char* twentyJoin; // 21 to 29
    const char* tensJoin;   // between tens and units from 31 on
    const char* thousand;
    const char* million;
    const char* millions;
    const char* zero;
};

const Words kSpanish{
    {"", "UNA ", "DOS ", "TRES ", "CUATRO ", "CINCO ", "SEIS ", "SIETE ", "OCHO ", "NUEVE "},
    {"", "ONCE ", "DOCE ", "TRECE ", "CATORCE ", "QUINCE ", "DIECISEIS ", "DIECISIETE ",
     "DIECIOCHO ", "DIECINUEVE "},
    {"", "DIEZ ", "VEINTE ", "TREINTA ", "CUARENTA ", "CINCUENTA ", "SESENTA ", "SETENTA ",
     "OCHENTA ", "NOVENTA "},
    {"", "CIEN ", "DOSCIENTOS ", "TRESCIENTOS ", "CUATROCIENTOS ", "QUINIENTOS ", "SEISCIENTOS ",
     "SETECIENTOS ", "OCHOCIENTOS ", "NOVECIENTOS "},
    {"", "CIEN ", "DOSCIENTAS ", "TRESCIENTAS ", "CUATROCIENTAS ", "QUINIENTAS ", "SEISCIENTAS ",
     "SETECIENTAS ", "OCHOCIENTAS ", "NOVECIENTAS "},
    "UN ", "DOS ", "CIEN ", "CIENTO ", "VEINTI", "Y ", "MIL ", "MILLON ", "MILLONES ", "CERO "};

const Words kCatalan{
    {"", "UNA ", "DUES ", "TRES ", "QUATRE ", "CINC ", "SIS ", "SET ", "VUIT ", "NOU "},
    {"", "ONZE ", "DOTZE ", "TRETZE ", "CATORZE ", "QUINZE ", "SETZE ", "DISSET ", "DIVUIT ",
     "DINOU "},
    {"", "DEU ", "VINT ", "TRENTA ", "QUARANTA ", "CINQUANTA ", "SEIXANTA ", "SETANTA ",
     "VUITANTA ", "NORANTA "},
    {"", "CENT ", "DOS-CENTS ", "TRES-CENTS ", "QUATRE-CENTS ", "CINC-CENTS ", "SIS-CENTS ",
     "SET-CENTS ", "VUIT-CENTS ", "NOU-CENTS "},
    {"", "CENT ", "DOS-CENTES ", "TRES-CENTES ", "QUATRE-CENTES ", "CINC-CENTES ", "SIS-CENTES ",
     "SET-CENTES ", "VUIT-CENTES ", "NOU-CENTES "},
    "UN ", "DOS ", "CENT ", "CENT ", "VINT-I-", "-", "MIL ", "MILIO ", "MILIONS ", "ZERO "};

// 999,999,999,999.99 in ten-thousandths.
constexpr int64_t kMaxRaw = 9'999'999'999'999'900;

// Words for the integer part given as twelve digits.
std::string integerWords(const std::string& d, const Words& w, bool feminine) {
    auto digit = [&](int pos) { return d[pos - 1] - '0'; };  // positions 1..12
    Row unit = w.unit;
    if (!feminine) {
        unit[1] = w.shortOne;
        unit[2] = w.twoMasc;
    }
    const Row& hundredsForm = feminine ? w.hundredsFem : w.hundredsMasc;

    std::string out;
    bool started = false;
    for (int p = 1; p <= 12; ++p) {
        int v = digit(p);
        if (!started) {
            if (v == 0) continue;
            started = true;
        }
        int place = (p - 1) % 3;  // 0 hundreds, 1 tens, 2 units
        int groupStart = p - place;
        std::string_view group(d.data() + groupStart - 1, 3);
        if (place == 0) {
            if (v == 1)
                out += (digit(p + 1) == 0 && digit(p + 2) == 0) ? w.hundredOne : w.hundredMore;
            else if (v >= 2)
                out += (p == 1 || p == 4) ? w.hundredsMasc[v] : hundredsForm[v];
        } else if (place == 1) {
            int u = digit(p + 1);
            if (v == 0) {
            } else if (u == 0) {
                out += w.tens[v];
            } else if (v == 1) {
                out += w.teen[u];
            } else if (v == 2) {
                out += w.twentyJoin;
            } else {
                out += w.tens[v];
                out += w.tensJoin;
            }
        } else {
            int t = digit(p - 1);
            bool thousandOfOne = (p == 3 || p == 9) && group == "001";
            if (v != 0 && t != 1 && !thousandOfOne)
                out += (v == 1 && (p == 3 || p == 6)) ? w.shortOne : unit[v];
            if ((p == 3 || p == 9) && group != "000") out += w.thousand;
            if (p == 6) out += d.compare(0, 6, "000001") == 0 ? w.million : w.millions;
        }
    }
    if (out.empty()) out = w.zero;
    return out;
}

}  // namespace

std::string padCeros(int digits, double value) {
    double t = std::trunc(value);
    if (!std::isfinite(t) || t < -9.2e18 || t > 9.2e18)
        throw std::out_of_range("padCeros: value out of range");
    std::string s = std::to_string(static_cast<int64_t>(t));
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return s;
}

std::string getCantidadConLetra(int language, int form, Money amount, std::string_view currency,
                                CentsRule cents) {
    int64_t raw = amount.raw();
    if (raw < 0 || raw > kMaxRaw || (language != kWordsSpanish && language != kWordsCatalan) ||
        (form != kWordsMasculine && form != kWordsFeminine))
        throw AmountInWordsError();

    // The ticket rounds to cents; carrying into the units keeps .995 from
    // reading as 100/100.
    if (cents == CentsRule::RoundHalfUp) raw = (raw + 50) / 100 * 100;
    int64_t units = raw / 10000;
    int centsValue = static_cast<int>(raw % 10000 / 100);

    std::string digits = std::to_string(units);
    digits.insert(0, 12 - digits.size(), '0');

    const Words& w = language == kWordsCatalan ? kCatalan : kSpanish;
    std::string words = integerWords(digits, w, form == kWordsFeminine);
    if (language == kWordsCatalan) {
        std::string joined;
        for (char c : words) {
            if (c == '-')
                while (!joined.empty() && joined.back() == ' ') joined.pop_back();
            joined += c;
        }
        words = std::move(joined);
    }

    // The words end with a blank; a currency word follows after one more,
    // while the cents alone follow after that one blank only.
    std::string result = words;
    if (!currency.empty()) {
        result += ' ';
        result += currency;
        result += ' ';
    } else {
        while (!result.empty() && result.back() == ' ') result.pop_back();
        result += ' ';
    }
    result += padCeros(2, centsValue);
    result += "/100";
    size_t b = result.find_first_not_of(' ');
    size_t e = result.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : result.substr(b, e - b + 1);
}

}  // namespace travesa
