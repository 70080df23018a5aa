/*
 * Converts between JSON text and a CefListValue of scalars. Reading is one forward pass: Array
 * walks the items, Item picks each value's kind from its first characters, and small helpers
 * advance a shared offset. A failure records its message with that offset and returns false up the
 * chain. Writing goes through JsonArray, which uses JsonString for text.
 */
#include "json_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zenno_shell {

namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Items are stored as they are read, so a failed parse leaves the earlier ones in the list:
  // "[1,x]" stores 1, then fails with "expected a value at offset 3".
  bool Array(CefRefPtr<CefListValue> list, std::string* error) {
    Space();
    if (!Eat('[')) return Fail("expected '['", error);
    Space();
    int index = 0;
    // Only here may the array close without an item; after a comma an item must follow, so "[1,]"
    // fails.
    if (Eat(']')) return End(error);
    for (;;) {
      Space();
      if (!Item(list, index++, error)) return false;
      Space();
      if (Eat(']')) return End(error);
      if (!Eat(',')) return Fail("expected ',' or ']'", error);
    }
  }

 private:
  bool End(std::string* error) {
    Space();
    return pos_ == s_.size() || Fail("text after the array", error);
  }

  bool Item(CefRefPtr<CefListValue> list, int index, std::string* error) {
    // What follows the word is not checked here: "nullx" stores null and then fails in Array,
    // which wants a comma or bracket.
    if (Word("null")) return list->SetNull(index);
    if (Word("true")) return list->SetBool(index, true);
    if (Word("false")) return list->SetBool(index, false);
    if (pos_ < s_.size() && s_[pos_] == '"') {
      std::string value;
      if (!String(&value)) return Fail("bad string", error);
      return list->SetString(index, value);
    }
    // Collecting only these characters keeps out other forms strtod accepts, such as hexadecimal,
    // "inf" and "nan".
    size_t start = pos_;
    while (pos_ < s_.size() && std::string("+-0123456789.eE").find(s_[pos_]) != std::string::npos)
      ++pos_;
    std::string number = s_.substr(start, pos_ - start);
    if (number.empty()) return Fail("expected a value", error);
    char* end = nullptr;
    double d = std::strtod(number.c_str(), &end);
    // Leftover text catches input like "1-2", where strtod stops after the 1; the finite test
    // catches overflow such as 1e999.
    if (*end != '\0' || !std::isfinite(d)) return Fail("bad number " + number, error);
    // 2147483647 becomes an int, while 2147483648 and 1.0 become doubles. A double holds each
    // 32-bit integer exactly, so the cast loses nothing.
    bool integral = number.find_first_of(".eE") == std::string::npos;
    if (integral && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
      return list->SetInt(index, static_cast<int>(d));
    return list->SetDouble(index, d);
  }

  // Expects pos_ on the opening quote and leaves it just past the closing one.
  bool String(std::string* out) {
    ++pos_;  // the opening quote
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (pos_ >= s_.size()) return false;
      char e = s_[pos_++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          unsigned unit;
          if (!Hex4(&unit)) return false;
          std::u16string units(1, static_cast<char16_t>(unit));
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned lo;
            if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') return false;
            pos_ += 2;
            if (!Hex4(&lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
            units.push_back(static_cast<char16_t>(lo));
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
          }
          std::string utf8;
          CefUTF16ToUTF8(units.data(), units.size(), &utf8);
          *out += utf8;
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool Hex4(unsigned* cp) {
    if (pos_ + 4 > s_.size()) return false;
    *cp = 0;
    // Each digit shifts the value by four bits: "00e9" gives 14 * 16 + 9 = 233.
    for (int k = 0; k < 4; ++k) {
      char c = s_[pos_++];
      int v = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (v < 0) return false;
      *cp = *cp * 16 + static_cast<unsigned>(v);
    }
    return true;
  }

  bool Word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    // pos_ never passes the end, which compare would answer with an exception; at the end it sees
    // empty text and reports a difference.
    if (s_.compare(pos_, n, w) != 0) return false;
    pos_ += n;
    return true;
  }
  bool Eat(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Space() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool Fail(const std::string& what, std::string* error) {
    *error = what + " at offset " + std::to_string(pos_);
    return false;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseJsonArgs(const std::string& text, CefRefPtr<CefListValue> list, std::string* error) {
  return Parser(text).Array(list, error);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so bytes of multi-byte UTF-8 characters do not fall under the 0x20 test and are
  // copied unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

std::string JsonArray(CefRefPtr<CefListValue> list) {
  std::string out = "[";
  // A null list gives "[]".
  for (int k = 0; list && k < static_cast<int>(list->GetSize()); ++k) {
    if (k) out += ",";
    switch (list->GetType(k)) {
      case VTYPE_BOOL: out += list->GetBool(k) ? "true" : "false"; break;
      case VTYPE_INT: out += std::to_string(list->GetInt(k)); break;
      case VTYPE_DOUBLE: {
        double d = list->GetDouble(k);
        if (!std::isfinite(d)) {
          out += "null";  // JSON has no NaN or infinity
        } else {
          char buf[32];
          // Seventeen significant digits are enough to read back the same double. A whole value
          // loses its point: 3.0 is written as "3", which ParseJsonArgs reads as an int.
          std::snprintf(buf, sizeof buf, "%.17g", d);
          out += buf;
        }
        break;
      }
      case VTYPE_STRING: out += JsonString(list->GetString(k).ToString()); break;
      // Null items and types with no case above, such as nested lists, are written as null, so
      // later items keep their positions.
      default: out += "null"; break;
    }
  }
  return out + "]";
}

}  // namespace zenno_shell
