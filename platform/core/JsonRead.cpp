// Strict JSON reading (see JsonRead.hpp).
//
// The library's SAX parser does the lexing; the handler here builds the document itself so
// that it can refuse a second key of the same name and nesting past the limit as it meets
// them. The input goes through an iterator that remembers the last byte the parser read, which
// is where a key or an opening bracket ends: that gives those errors their line without a
// second pass over the text.
#include "platform/core/JsonRead.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <streambuf>
#include <vector>

namespace sc {

using Json = nlohmann::json;

namespace {

/// A char iterator over the text that records, in `*last`, every byte it is read at.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator(const char* at, const char** last) : at_(at), last_(last) {}
    reference operator*() const {
        *last_ = at_;
        return *at_;
    }
    TrackingIterator& operator++() {
        ++at_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator was = *this;
        ++at_;
        return was;
    }
    bool operator==(const TrackingIterator& o) const { return at_ == o.at_; }
    bool operator!=(const TrackingIterator& o) const { return at_ != o.at_; }

private:
    const char* at_;
    const char** last_;
};

/// Lines of byte offsets that mostly move forwards, counted incrementally.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    std::size_t LineOf(std::size_t offset) {
        offset = std::min(offset, text_.size());
        for (; at_ < offset; ++at_)
            if (text_[at_] == '\n') ++line_;
        for (; at_ > offset; --at_)
            if (text_[at_ - 1] == '\n') --line_;
        return line_;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

/// The library's message without its prefix and position ("[json.exception...] parse error at
/// line 1, column 5: "), and with the text it quotes cut short.
std::string LibraryReason(const std::string& what) {
    std::string reason = what;
    if (auto col = reason.find("column "); col != std::string::npos)
        if (auto colon = reason.find(": ", col); colon != std::string::npos)
            reason = reason.substr(colon + 2);
    if (reason.rfind("[json.exception", 0) == 0)
        if (auto bracket = reason.find("] "); bracket != std::string::npos)
            reason = reason.substr(bracket + 2);
    // "...; last read: '<what the lexer had read>'": that can be a whole unterminated string.
    if (auto last = reason.find("; last read: '"); last != std::string::npos) {
        std::size_t start = last + 14;
        std::size_t end = reason.size() > start && reason.back() == '\'' ? reason.size() - 1 : reason.size();
        reason = reason.substr(0, start) +
                 ShownText(std::string_view(reason).substr(start, end - start), 40) + "'";
    }
    return ShownText(reason, 200);
}

class StrictBuilder {
public:
    StrictBuilder(std::string_view text, Json& root, const char** last, JsonTopLines* lines)
        : text_(text), root_(root), last_(last), lines_(lines), counter_(text) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(Json::number_integer_t v) { return PutNumber(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return PutNumber(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return PutNumber(v); }
    bool string(Json::string_t& v) { return Put(std::move(v)); }
    bool binary(Json::binary_t&) { return Put(nullptr); } // JSON text holds no binary values

    bool start_object(std::size_t) { return Open(Json::object()); }
    bool key(Json::string_t& k) {
        Json& object = *stack_.back();
        if (object.contains(k)) {
            keys_.back() = k;
            return Fail(Offset(), "the key \"" + ShownText(k) + "\" is given twice (under " + Path() + ")");
        }
        keys_.back() = k;
        slot_ = &object[k];
        if (lines_ && stack_.size() == 1) lines_->members[k] = counter_.LineOf(Offset());
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        std::size_t offset = position > 0 ? position - 1 : 0;
        if (e.id == 406) // the library's "number overflow": a number beyond a double
            return Fail(offset, "the number " + ShownText(token, 40) +
                                    " is beyond the range of a double (under " + Path() + ")");
        return Fail(offset, "not valid JSON: " + LibraryReason(e.what()));
    }

    bool failed = false;
    JsonReadError error;

private:
    std::size_t Offset() const { return *last_ ? std::size_t(*last_ - text_.data()) : 0; }

    bool Fail(std::size_t offset, std::string reason) {
        failed = true;
        error.line = counter_.LineOf(offset);
        error.reason = std::move(reason);
        return false;
    }

    /// Where the parser is, for messages: "objects[3].children[0].name" ("the top" at the root).
    std::string Path() const {
        std::string out;
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            const Json& c = *stack_[i];
            if (c.is_array()) {
                // An open list below the top holds the element being read as its last; the top
                // one is about to take its next.
                out += "[" + std::to_string(i + 1 < stack_.size() ? c.size() - 1 : c.size()) + "]";
            } else {
                if (!out.empty()) out += ".";
                out += ShownText(keys_[i], 40);
            }
        }
        return out.empty() ? "the top" : "\"" + out + "\"";
    }

    /// Places a value where the document stands: the root, the next element of a list, or
    /// the member whose key came last.
    Json* Place(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    /// Notes the line of an element of the root list that begins at `offset`.
    void NoteElement(std::size_t offset) {
        if (lines_ && stack_.size() == 1 && stack_[0]->is_array())
            lines_->elements.push_back(counter_.LineOf(offset));
    }
    bool Put(Json&& v) {
        NoteElement(Offset());
        Place(std::move(v));
        return true;
    }
    bool PutNumber(Json&& v) {
        // The parser has read one byte past a number to see where it ends (unless the text
        // ended there): step back over it, so that a number at the end of a line is on that line.
        std::size_t at = Offset();
        if (at < text_.size() &&
            std::string_view("0123456789+-.eE").find(text_[at]) == std::string_view::npos && at > 0)
            --at;
        NoteElement(at);
        Place(std::move(v));
        return true;
    }
    bool Open(Json&& empty) {
        if (stack_.size() >= kMaxJsonDepth)
            return Fail(Offset(), "lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) +
                                      " levels, the most a data file may use");
        NoteElement(Offset());
        stack_.push_back(Place(std::move(empty)));
        keys_.emplace_back();
        return true;
    }
    bool Close() {
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }

    std::string_view text_;
    Json& root_;
    const char** last_;
    JsonTopLines* lines_;
    LineCounter counter_;
    std::vector<Json*> stack_;
    std::vector<std::string> keys_; // per open container: its last key (objects)
    Json* slot_ = nullptr;
};

/// Collects at most `max` bytes of what is written to it and drops the rest.
class BoundedBuffer final : public std::streambuf {
public:
    BoundedBuffer(std::string& out, std::size_t max) : out_(out), max_(max) {}

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof() && out_.size() < max_) out_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::size_t room = out_.size() < max_ ? max_ - out_.size() : 0;
        out_.append(s, std::min<std::size_t>(room, std::size_t(n)));
        return n;
    }

private:
    std::string& out_;
    std::size_t max_;
};

} // namespace

bool ReadJson(std::string_view text, Json& out, JsonReadError& error, JsonTopLines* lines) {
    const char* last = nullptr;
    Json root;
    if (lines) *lines = {};
    StrictBuilder builder(text, root, &last, lines);
    TrackingIterator first(text.data(), &last), end(text.data() + text.size(), &last);
    bool ok = Json::sax_parse(first, end, &builder, nlohmann::detail::input_format_t::json, true);
    if (!ok || builder.failed) {
        error = builder.failed ? builder.error : JsonReadError{1, "not valid JSON: the text ends too soon"};
        return false;
    }
    out = std::move(root);
    return true;
}

std::string ShownText(std::string_view text, std::size_t max) {
    std::string out;
    std::size_t i = 0;
    for (; i < text.size() && out.size() < max; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    if (i < text.size()) {
        // Cut on a character boundary: drop a UTF-8 sequence that the cut left incomplete.
        std::size_t lead = out.size();
        while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            unsigned char c = static_cast<unsigned char>(out[lead - 1]);
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (out.size() - (lead - 1) < length) out.resize(lead - 1);
        }
        out += "...";
    }
    return out;
}

std::string ShownJson(const Json& value, std::size_t max) {
    // Written through a bounded buffer: a huge value costs its walk, never its copy.
    std::string dumped;
    BoundedBuffer buffer(dumped, max + 8);
    std::ostream os(&buffer);
    os << value;
    return ShownText(dumped, max);
}

} // namespace sc
