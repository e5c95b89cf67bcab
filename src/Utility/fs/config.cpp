/*
 * Reads the configuration text one byte at a time and rewrites one value in it while leaving the
 * other bytes as they stand. The parser hands out two streams: finished entries as name and value,
 * and elements as byte offsets into the file. Lookups use the first; an update uses the second to
 * learn where to cut the old text, then pastes a new line between the two kept parts. An update
 * takes the lock before it reads, builds the whole new text in memory, parses that text again to
 * see that the key gives the wanted value, and commits last. Offsets from the parser must
 * therefore match raw file bytes exactly, byte order mark and carriage returns included.
 */
#include "config.h"

#include "context.h"
#include "durable.h"
#include "fs_mapping.h"
#include "batch.h"
#include "fs_lookup.h"
#include "lockfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// These tests cover ASCII alone and ignore the locale, so a byte of 0x80 or more is never a
// letter, a digit or a space. They expect a byte as getc gives it, 0 to 255, which is why callers
// holding a char cast it to unsigned char first.
inline bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_key_char(int c) { return is_alpha(c) || is_digit(c) || c == '-'; }
inline char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

struct parser {
    FILE *f = nullptr;
    config_fn fn = nullptr;
    config_event_fn event_fn = nullptr;
    void *data = nullptr;
    // Counts raw bytes, so a CR LF pair adds 2 although next() returns one character.
    size_t pos = 0;         // offset of the next byte in the file
    size_t char_start = 0;  // offset where the last character read began
    bool eof = false;
    // Reused from element to element: a header rewrites it whole, an entry cuts it back to
    // base_len and appends its key.
    strbuf var;             // current full name
    size_t base_len = 0;    // length of "section." in var
    strbuf value;
    bool have_prev = false;
    config_event prev_type = CONFIG_EVENT_WHITESPACE;
    // Offset where the element still open began; its end is known when the next element starts.
    size_t prev_start = 0;

    // Returns the next character with CR LF folded into one line feed. The end of the file also
    // reads as a line feed, with eof set, so a last line without a line end closes like any other;
    // a caller that must tell the two apart checks eof. For "a\r\nb" the second call returns '\n'
    // with char_start 1 and pos 3.
    int next()
    {
        char_start = pos;
        if (eof)
            return '\n';
        int c = getc_unlocked(f);
        if (c == EOF) {
            eof = true;
            return '\n';
        }
        pos++;
        if (c == '\r') {
            int d = getc_unlocked(f);
            if (d == '\n') {
                pos++;
                return '\n';
            }
            // A carriage return not followed by a line feed stays an ordinary character, and the
            // byte read after it goes back to the stream uncounted.
            if (d != EOF)
                ungetc(d, f);
        }
        return c;
    }

    // Reports the element that ends where the new one (of type) starts.
    // -1 when the event callback ends the parse.
    int event(config_event type, size_t start)
    {
        // Without an event callback nothing is tracked, and have_prev and prev_start keep their
        // initial values.
        if (!event_fn)
            return 0;
        // A run of white space is one element that keeps its first start offset.
        if (have_prev && type == CONFIG_EVENT_WHITESPACE && prev_type == CONFIG_EVENT_WHITESPACE)
            return 0;
        // Must run before the new element touches var, since var still holds the name of the
        // element being reported. "[a]\n\tk = 1\n" gives a section at 0 to 3, white space at 3 to
        // 5 and an entry at 5 to 11, so each element ends exactly where the next begins.
        if (have_prev && event_fn(prev_type, prev_start, start, var.buf, data) < 0)
            return -1;
        have_prev = true;
        prev_type = type;
        prev_start = start;
        return 0;
    }

    // Ends the parse at offset at. An element broken by a syntax error
    // (drop_open) is not reported: the parse ends where it began.
    int finish(config_event type, size_t at, bool drop_open = false)
    {
        if (!event_fn)
            return 0;
        // A callback that stops here does not get the closing event either.
        if (have_prev && !drop_open && event_fn(prev_type, prev_start, at, var.buf, data) < 0)
            return 0;
        event_fn(type, at, at, var.buf, data);
        return 0;
    }

    // After '[': the name, then ']' or a quoted subsection.
    bool section_header()
    {
        // Builds the name with its closing dot: "[Core]" gives "core." and base_len 5, and [remote
        // "Origin"] gives "remote.Origin.", the quoted part keeping its case.
        strbuf_reset(&var);
        for (;;) {
            int c = next();
            // The line feed that next() invents at the end of the file must not pass for a space
            // before a subsection.
            if (eof)
                return false;
            if (c == ']')
                break;
            if (is_space(c)) {
                if (!var.len || !subsection(c))
                    return false;
                break;
            }
            if (!is_key_char(c) && c != '.')
                return false;
            strbuf_append_char(&var, lower(c));
        }
        if (!var.len)
            return false;
        strbuf_append_char(&var, '.');
        base_len = var.len;
        return true;
    }

    // Takes the white space character after the section name. Spaces up to the quote are skipped,
    // but the header has to stay on one line. A backslash makes the next character literal, which
    // is how a quote or a backslash gets into the name; append_header writes the same escapes.
    bool subsection(int c)
    {
        while (is_space(c)) {
            if (c == '\n')
                return false;
            c = next();
        }
        if (c != '"')
            return false;
        strbuf_append_char(&var, '.');
        // A NUL would end the name early: the section would pass for
        // another one. It is a syntax error, as a line end is.
        for (;;) {
            c = next();
            if (c == '\n' || c == '\0')
                return false;
            if (c == '"')
                break;
            if (c == '\\') {
                c = next();
                if (c == '\n' || c == '\0')
                    return false;
            }
            strbuf_append_char(&var, static_cast<char>(c));
        }
        return next() == ']';
    }

    // The value after '=' up to the line end (its line feed consumed).
    bool parse_value()
    {
        strbuf_reset(&value);
        bool quote = false;
        bool started = false;
        // White space outside quotes is counted, not stored, until another character follows.
        // Leading and trailing blanks thus vanish, while inner ones become one space each: "a \t b
        // ; c" yields "a", three spaces and "b".
        size_t spaces = 0;
        for (;;) {
            int c = next();
            if (c == '\n') {
                // A quote has to close before the line ends, unless a backslash continues the
                // line.
                if (quote)
                    return false;
                return true;
            }
            if (c == '\0')
                return false;  // the value would read back cut short
            if (!quote && (c == ';' || c == '#')) {
                // The comment is consumed with its line feed, so a comment after a value belongs
                // to the entry's element and is replaced or removed with it.
                while (next() != '\n') {
                }
                return true;
            }
            if (!quote && is_space(c)) {
                if (started)
                    spaces++;
                continue;
            }
            for (; spaces; spaces--)
                strbuf_append_char(&value, ' ');
            started = true;
            if (c == '\\') {
                c = next();
                switch (c) {
                // This continues the outer loop, so neither the backslash nor the line end reaches
                // the value, and an open quote stays open.
                case '\n': continue;  // continues on the next line
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'n': c = '\n'; break;
                case '\\':
                case '"': break;
                default: return false;
                }
                strbuf_append_char(&value, static_cast<char>(c));
                continue;
            }
            if (c == '"') {
                quote = !quote;
                continue;
            }
            strbuf_append_char(&value, static_cast<char>(c));
        }
    }

    // An entry whose key starts with c. -1 syntax error or callback stop.
    int entry(int c)
    {
        // Drops the previous entry's key and keeps the section prefix. Before the first header
        // base_len is 0 and the name is the bare key.
        strbuf_setlen(&var, base_len);
        do {
            strbuf_append_char(&var, lower(c));
            c = next();
        } while (is_key_char(c));
        while (c == ' ' || c == '\t')
            c = next();
        // A key alone on its line is reported with a null value, which differs from "key =" with
        // nothing after it. Anything else than '=' here, even a comment, is a syntax error.
        if (c == '\n')
            return fn && fn(var.buf, nullptr, data) < 0 ? -1 : 0;
        if (c != '=' || !parse_value())
            return -1;
        return fn && fn(var.buf, value.buf, data) < 0 ? -1 : 0;
    }

    // The main loop looks at the first character of each element and leaves the rest to the method
    // for that kind. It returns 0 however the parse ends; the closing event tells the end of the
    // file from an error.
    int run()
    {
        // An optional byte order mark; a partial one ends the parse.
        static const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
        int c = getc_unlocked(f);
        if (c == bom[0]) {
            if (getc_unlocked(f) != bom[1] || getc_unlocked(f) != bom[2]) {
                return finish(CONFIG_EVENT_ERROR, 0);
            }
            // The mark counts in the offsets, since they are applied to the raw file later.
            pos = 3;
        } else if (c != EOF) {
            ungetc(c, f);
        }
        bool comment = false;
        for (;;) {
            c = next();
            if (eof)
                return finish(CONFIG_EVENT_EOF, pos);
            if (comment) {
                // The line feed that ends a comment belongs to the comment's element.
                if (c == '\n')
                    comment = false;
                continue;
            }
            if (is_space(c)) {
                if (event(CONFIG_EVENT_WHITESPACE, char_start) < 0)
                    return 0;
                continue;
            }
            if (c == '#' || c == ';') {
                if (event(CONFIG_EVENT_COMMENT, char_start) < 0)
                    return 0;
                comment = true;
                continue;
            }
            if (c == '[') {
                if (event(CONFIG_EVENT_SECTION, char_start) < 0)
                    return 0;
                if (!section_header())
                    return finish(CONFIG_EVENT_ERROR, prev_start, true);
                continue;
            }
            if (!is_alpha(c))
                return finish(CONFIG_EVENT_ERROR, char_start);
            if (event(CONFIG_EVENT_ENTRY, char_start) < 0)
                return 0;
            // A negative answer from fn ends the parse in the same way as bad syntax, with an
            // error event at the entry's start.
            if (entry(c) < 0)
                return finish(CONFIG_EVENT_ERROR, prev_start, true);
        }
    }
};

} // namespace

int config_parse_stream(FILE *f, config_fn fn, config_event_fn event_fn, void *data)
{
    parser p;
    p.f = f;
    p.fn = fn;
    p.event_fn = event_fn;
    p.data = data;
    // getc_unlocked does no locking of its own, so the stream is locked once around the whole
    // parse.
    flockfile(f);
    p.run();
    funlockfile(f);
    return 0;
}

int config_read_file_with_events(config_fn fn, config_event_fn event_fn, const char *path, void *data)
{
    FILE *f = fopen(path, "re");
    if (!f)
        return -1;
    config_parse_stream(f, fn, event_fn, data);
    fclose(f);
    return 0;
}

int config_read_file(config_fn fn, const char *path, void *data)
{
    return config_read_file_with_events(fn, nullptr, path, data);
}

// The first and the last dot split the key, so a subsection may hold dots itself.
// "Core.My.Sub.Key" becomes "core.My.Sub.key" with *base_len 11. On a refusal out is left empty.
int config_key_normalize(const char *key, strbuf *out, size_t *base_len)
{
    strbuf_reset(out);
    const char *first = strchr(key, '.');
    const char *last = strrchr(key, '.');
    // Covers a key with no dot, one whose only dot comes first, and one that ends in a dot.
    if (!first || last == key || !last[1])
        return -2;
    if (first == key)
        return -1;  // empty section
    for (const char *p = key; p < first; p++) {
        if (!is_key_char(static_cast<unsigned char>(*p)))
            return strbuf_reset(out), -1;
        strbuf_append_char(out, lower(static_cast<unsigned char>(*p)));
    }
    // With a single dot first equals last and this loop copies nothing. Otherwise it copies the
    // dot and the subsection unchanged; a line feed is refused because a header cannot hold one.
    for (const char *p = first; p < last; p++) {
        if (*p == '\n')
            return strbuf_reset(out), -1;
        strbuf_append_char(out, *p);
    }
    strbuf_append_char(out, '.');
    if (base_len)
        *base_len = out->len - 1;
    if (!is_alpha(static_cast<unsigned char>(last[1])))
        return strbuf_reset(out), -1;
    for (const char *p = last + 1; *p; p++) {
        if (!is_key_char(static_cast<unsigned char>(*p)))
            return strbuf_reset(out), -1;
        strbuf_append_char(out, lower(static_cast<unsigned char>(*p)));
    }
    return 0;
}

namespace {

struct lookup {
    const char *key;
    char *value = nullptr;
};

// Keeps going after a match, so the last occurrence wins. A later occurrence without a value
// clears what an earlier one gave.
int lookup_fn(const char *name, const char *value, void *data)
{
    auto *l = static_cast<lookup *>(data);
    if (strcmp(name, l->key) == 0) {
        free(l->value);
        l->value = value ? strdup(value) : nullptr;
    }
    return 0;
}

} // namespace

char *config_lookup(const char *path, const char *key)
{
    if (!path || !key)
        return nullptr;
    // The result of the read is not needed: if the file does not open, value is still null. The
    // caller owns the returned string.
    lookup l{key};
    config_read_file(lookup_fn, path, &l);
    return l.value;
}

namespace {

struct element {
    config_event type;
    size_t begin, end;
};

// Filled by update_event during the parse. The indexes refer to elems, and -1 means that no
// section matched.
struct update_state {
    const strbuf *key;       // normalised
    size_t base_len;         // "section[.sub]" length in key
    std::vector<element> elems;
    std::vector<size_t> occurrences;
    long insert_at = -1;     // last element inside the last matching section
    long matched_header = -1;
    bool in_match = false;
    bool bad_header = false;
    size_t parsed_end = 0;   // where the parse stopped
};

int update_event(config_event type, size_t begin, size_t end, const char *name, void *data)
{
    auto *u = static_cast<update_state *>(data);
    // Both endings are kept as an offset and not as an element, so elems covers the text from its
    // first element up to parsed_end.
    if (type == CONFIG_EVENT_EOF || type == CONFIG_EVENT_ERROR) {
        u->parsed_end = begin;
        return 0;
    }
    u->elems.push_back({type, begin, end});
    long index = static_cast<long>(u->elems.size()) - 1;
    if (type == CONFIG_EVENT_SECTION) {
        size_t n = strlen(name);
        if (n < 2 || name[n - 1] != '.') {
            u->bad_header = true;
            return -1;
        }
        // The header's name carries a closing dot that base_len leaves out: "core." has 5
        // characters against a base_len of 4. Subsections compare with their case.
        u->in_match = n - 1 == u->base_len && memcmp(name, u->key->buf, u->base_len) == 0;
        if (u->in_match) {
            u->matched_header = index;
            u->insert_at = index;
        }
        return 0;
    }
    if (!u->in_match)
        return 0;
    if (type == CONFIG_EVENT_ENTRY && strcmp(name, u->key->buf) == 0)
        u->occurrences.push_back(static_cast<size_t>(index));
    // White space and comments move the insertion point too, so a new entry lands at the very end
    // of the last matching section, just before the next header.
    u->insert_at = index;
    return 0;
}

// A dot within the first base_len bytes means a subsection: "core" gives [core], while
// "remote.Origin" gives [remote "Origin"].
void append_header(strbuf *out, const strbuf *key, size_t base_len)
{
    const char *dot = static_cast<const char *>(memchr(key->buf, '.', base_len));
    if (!dot || static_cast<size_t>(dot - key->buf) == base_len) {
        strbuf_appendf(out, "[%.*s]\n", static_cast<int>(base_len), key->buf);
        return;
    }
    strbuf_appendf(out, "[%.*s \"", static_cast<int>(dot - key->buf), key->buf);
    for (const char *p = dot + 1; p < key->buf + base_len; p++) {
        if (*p == '\\' || *p == '"')
            strbuf_append_char(out, '\\');
        strbuf_append_char(out, *p);
    }
    strbuf_append_str(out, "\"]\n");
}

// Writes the value in the form parse_value undoes. Quotes are needed where the parser would trim
// an outer space or see a comment: the value " a#b" is written as " a#b" within quotes. Tabs and
// line feeds become escapes and need none. An unquoted value ending in a carriage return does not
// survive reading, and reads_back then turns the update down.
void append_pair(strbuf *out, const strbuf *key, size_t base_len, const char *value)
{
    const char *name = key->buf + base_len + 1;
    strbuf_appendf(out, "\t%.*s = ", static_cast<int>(key->len - base_len - 1), name);
    size_t n = strlen(value);
    bool quote = n && (value[0] == ' ' || value[n - 1] == ' ' || strpbrk(value, "#;"));
    if (quote)
        strbuf_append_char(out, '"');
    for (const char *p = value; *p; p++) {
        switch (*p) {
        case '\t': strbuf_append_str(out, "\\t"); break;
        case '\n': strbuf_append_str(out, "\\n"); break;
        case '"':
        case '\\':
            strbuf_append_char(out, '\\');
            strbuf_append_char(out, *p);
            break;
        default: strbuf_append_char(out, *p);
        }
    }
    if (quote)
        strbuf_append_char(out, '"');
    strbuf_append_char(out, '\n');
}

bool ends_with(const strbuf *sb, const char *tail)
{
    size_t n = strlen(tail);
    return sb->len >= n && memcmp(sb->buf + sb->len - n, tail, n) == 0;
}

void append_text(strbuf *out, const char *text, size_t begin, size_t end, bool end_line)
{
    // An empty or reversed range adds nothing, but the line end is still completed when end_line
    // asks for it.
    if (end > begin)
        strbuf_append(out, text + begin, end - begin);
    if (!end_line || !out->len)
        return;
    // A value that ends the file in a backslash (or a backslash and a line
    // end) would run on into what is written after it: a blank line ends it.
    if (ends_with(out, "\\"))
        strbuf_append_str(out, "\n\n");
    else if (ends_with(out, "\\\n") || ends_with(out, "\\\r\n"))
        strbuf_append_char(out, '\n');
    else if (out->buf[out->len - 1] != '\n')
        strbuf_append_char(out, '\n');
}

// The old file's permission bits onto the new one. Best effort where the
// file system keeps no modes (FAT answers ENOSYS or EPERM): 0, or -1 with
// errno for a real failure.
int copy_mode(int fd, mode_t mode)
{
    // The mask drops the file type bits that st_mode carries along with the permissions.
    if (fs_before("fchmod", "") < 0 || fchmod(fd, mode & 07777) < 0)
        return errno == ENOSYS || errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : -1;
    return 0;
}

// Unlike lookup_fn, it records a key without a value as an empty string, so that a removal which
// leaves such a key behind is noticed.
int reads_back_fn(const char *name, const char *value, void *data)
{
    auto *l = static_cast<lookup *>(data);
    if (strcmp(name, l->key) == 0) {
        free(l->value);
        l->value = strdup(value ? value : "");
        if (!l->value)
            return -1;
    }
    return 0;
}

// True when text, read as the file, gives value for key (nullptr: no value).
bool reads_back(const strbuf *text, const char *key, const char *value)
{
    FILE *f = fmemopen(text->len ? text->buf : const_cast<char *>(""), text->len, "r");
    if (!f)
        return false;
    lookup l{key};
    config_parse_stream(f, reads_back_fn, nullptr, &l);
    fclose(f);
    // For a removal the key must not turn up at all.
    bool same = value ? l.value && strcmp(l.value, value) == 0 : !l.value;
    free(l.value);
    return same;
}

int write_and_commit(exclusive_file *lk, const char *path, const strbuf *text)
{
    if (write_fully(lk->fd, text->buf, text->len) < 0)
        return CONFIG_CANNOT_WRITE;
    return lock_path_commit(lk, path) < 0 ? CONFIG_CANNOT_WRITE : CONFIG_OK;
}

} // namespace

// Both the new file and the rewritten one go through reads_back before write_and_commit. The lock
// comes before the open, so the text that is read is the text that gets replaced as far as writers
// using the same lock go.
int config_file_update(const char *path, const char *key, const char *value, bool claimed)
{
    strbuf nkey;
    size_t base_len = 0;
    int rc = config_key_normalize(key, &nkey, &base_len);
    if (rc == -1)
        return CONFIG_INVALID_KEY;
    if (rc == -2)
        return CONFIG_NO_SECTION_OR_NAME;

    exclusive_file lk;
    if (lock_path_acquire(&lk, path, claimed) < 0)
        return CONFIG_LOCKED;

    strbuf out;
    FILE *f = fopen(path, "re");
    if (!f) {
        // A missing file alone leads to a fresh one; on another failure to open, existing content
        // would be lost.
        if (errno != ENOENT)
            return CONFIG_CANNOT_READ;
        if (!value)
            return CONFIG_NOTHING_OR_MULTIPLE;
        append_header(&out, &nkey, base_len);
        append_pair(&out, &nkey, base_len, value);
        if (!reads_back(&out, nkey.buf, value))
            return CONFIG_CANNOT_READ;
        return write_and_commit(&lk, path, &out);
    }

    update_state u;
    u.key = &nkey;
    u.base_len = base_len;
    // No entry callback is given: the positions of the elements are all that is needed.
    config_parse_stream(f, nullptr, update_event, &u);
    struct stat st;
    int stat_rc = fstat(fileno(f), &st);
    fs_mapping map;
    // mmap refuses a length of 0, so an empty file is left unmapped and handled as empty text
    // below. The mapping outlives the fclose.
    if (stat_rc == 0 && st.st_size > 0) {
        map.p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fileno(f), 0);
        map.len = static_cast<size_t>(st.st_size);
    }
    fclose(f);
    if (u.bad_header)
        return CONFIG_CANNOT_READ;
    // With two or more occurrences it is not clear which one to change, so both setting and
    // removing are refused. Past this point a null value means exactly one occurrence.
    if ((!value && u.occurrences.empty()) || u.occurrences.size() > 1)
        return CONFIG_NOTHING_OR_MULTIPLE;
    if (stat_rc < 0 || (st.st_size > 0 && map.p == MAP_FAILED))
        return CONFIG_CANNOT_READ;
    if (copy_mode(lk.fd, st.st_mode) < 0)
        return CONFIG_CANNOT_WRITE;

    const char *text = map.p == MAP_FAILED ? "" : static_cast<const char *>(map.p);
    size_t size = map.p == MAP_FAILED ? 0 : map.len;
    // The file was measured after the parse, so offsets are held within the mapped size.
    size_t parsed_end = u.parsed_end < size ? u.parsed_end : size;
    size_t rest;
    if (!u.occurrences.empty()) {
        size_t k = u.occurrences[0];
        const element &e = u.elems[k];
        // Goes back over the old indentation, because append_pair writes its own tab. In "[a]\n\tk
        // = 1\n" the entry begins at 5 and the cut moves to 4; the kept text resumes at 11.
        size_t cut = e.begin;
        while (cut > 0 && (text[cut - 1] == ' ' || text[cut - 1] == '\t'))
            cut--;
        if (!value && u.matched_header >= 0) {
            // The section's only entry goes with its header, unless a
            // comment stands in or around the section.
            size_t h = static_cast<size_t>(u.matched_header);
            size_t section_end = h + 1;
            while (section_end < u.elems.size() && u.elems[section_end].type != CONFIG_EVENT_SECTION)
                section_end++;
            size_t entries = 0;
            bool comment = false;
            // Starts one element before the header to catch a comment directly above it. With a
            // blank line between them that element is white space, and the comment does not count.
            for (size_t i = h > 0 ? h - 1 : 0; i < section_end + 1 && i < u.elems.size(); i++) {
                if (u.elems[i].type == CONFIG_EVENT_COMMENT)
                    comment = true;
                if (i > h && i < section_end && u.elems[i].type == CONFIG_EVENT_ENTRY)
                    entries++;
            }
            // matched_header is the last section of that name, while the entry may stand in an
            // earlier one; k has to lie inside this section before its header may go.
            if (entries == 1 && !comment && k > h && k < section_end) {
                cut = u.elems[h].begin;
                while (cut > 0 && (text[cut - 1] == ' ' || text[cut - 1] == '\t'))
                    cut--;
            }
        }
        append_text(&out, text, 0, cut, true);
        if (value)
            append_pair(&out, &nkey, base_len, value);
        rest = e.end;
    } else if (u.insert_at >= 0) {
        // The value is not null here, since a removal without an occurrence has already returned.
        rest = u.elems[static_cast<size_t>(u.insert_at)].end;
        append_text(&out, text, 0, rest, true);
        append_pair(&out, &nkey, base_len, value);
    } else {
        // The new section goes where the parse stopped, not at the end of the file: after a syntax
        // error the parser would never reach it there. The unparsed tail follows it unchanged.
        append_text(&out, text, 0, parsed_end, true);
        append_header(&out, &nkey, base_len);
        append_pair(&out, &nkey, base_len, value);
        rest = parsed_end;
    }
    if (rest > size)
        rest = size;
    // The tail is copied without completing its last line, so a file that ended without a line
    // feed still does.
    append_text(&out, text, rest, size, false);
    // A file damaged in a way the parse above did not see is never
    // rewritten into one whose value does not read back.
    if (!reads_back(&out, nkey.buf, value))
        return CONFIG_CANNOT_READ;
    return write_and_commit(&lk, path, &out);
}

int fs_config_set(const char *key, const char *value)
{
    // Detached shares its result code with a lock that is taken; errno EBADF is set for this case.
    if (!fs_ctx || !fs_ctx->vault_path) {
        errno = EBADF;
        return CONFIG_LOCKED;
    }
    if (!key)
        return CONFIG_NO_SECTION_OR_NAME;
    strbuf path;
    strbuf_append_str(&path, fs_ctx->vault_path);
    strbuf_append_char(&path, '/');
    strbuf_append_str(&path, fs_ctx->config_name ? fs_ctx->config_name : "config");
    // Under the store's lock no other writer of this program runs, and the
    // claim keeps other programs out: a lock standing now is stale.
    store_call call;
    if (fs_hold_claim() < 0)
        return CONFIG_LOCKED;
    return config_file_update(path.buf, key, value, true);
}
