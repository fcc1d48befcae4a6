// Times the content screen over a generated corpus of message texts shaped like
// coding-agent conversations (prose, code, JSON tool output), almost all of
// them innocent and a few matching, against SHA-256 of the same bytes. Also
// shows what a plain regular-expression search of a sample costs.
//
// Then reads whole Claude Code sessions (100 MB each) whose replies hold text
// the cheap screen checks cannot clear (ß, İ, the Kelvin sign, a screened
// word), each against the same session with plain ASCII in their place, and
// sessions written in Greek, Vietnamese, Polish, Russian and Chinese, each
// against its ASCII twin (every non-ASCII character replaced by as many
// ASCII letters as it has bytes, so both are the same size), and prints,
// last, "ratio: <worst such session's read time / its twin's>" (processor
// time, best of five reads taken in turns).
// `bench_screen <folder>` keeps the session files there, one folder each.

#include "CpuTime.h"

#include "sessions/ContentScreen.h"
#include "sessions/ScreenPrefilter.h"
#include "sessions/SessionReader.h"
#include "sessions/SessionScreenMatcher.h"
#include "text/ScreenRules.h"

#include <openssl/evp.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// 40u << 20 is 41,943,040 bytes. make() checks this before each new message, so the corpus ends
// with a whole message and is usually a little larger.
constexpr size_t kCorpusBytes = 40u << 20;
// The corpus is a flat list; the screen timing in main() cuts it into groups of this many and
// gives each group its own ContentScreen. The last group may be shorter.
constexpr size_t kMessagesPerSession = 200;
constexpr int kRuns = 5;

// Words of engineering conversations, roughly from frequent to rare. The
// later ones share letters with the screened words (title, storage, record,
// zero, highlight, fifteen, Middlesex ...), so that the cheap checks meet
// near misses as they do in real sessions.
const std::vector<std::string> kWords = {
    "the", "a", "to", "of", "and", "in", "is", "it", "that", "for", "this", "with", "on", "be", "we", "you",
    "can", "not", "file", "function", "value", "error", "test", "tests", "build", "run", "change", "update",
    "config", "user", "data", "string", "class", "should", "would", "could", "need", "needs", "now", "then",
    "when", "where", "there", "here", "because", "instead", "after", "before", "every", "each", "some", "all",
    "only", "also", "still", "first", "last", "next", "new", "old", "parser", "session", "request", "response",
    "server", "client", "token", "model", "output", "input", "line", "lines", "path", "folder", "directory",
    "module", "library", "version", "release", "fix", "bug", "issue", "large", "small", "empty", "missing",
    "invalid", "valid", "check", "read", "write", "open", "close", "start", "stop", "wait", "loop", "thread",
    "lock", "queue", "cache", "index", "count", "length", "size", "time", "date", "seconds", "minutes",
    "created", "deleted", "return", "message", "import", "export", "support", "report", "reason", "system",
    "step", "steps", "between", "screen", "history", "handler", "pipeline", "literal", "split", "editor",
    "statement", "comment", "commit", "branch", "merge", "review", "diff", "permission", "agent", "prompt",
    "context", "language", "page", "image", "json", "storage", "title", "direct", "direction", "correct",
    "person", "entity", "notify", "record", "corner", "morning", "zero", "operator", "stamp", "handle",
    "middleware", "highlight", "translate", "relative", "latest", "student", "turbo", "disturb", "canteen",
    "fifteen", "thirteen", "tunnel", "seldom", "loan", "unisex", "essex", "Middlesex", "boob", "title:",
};

// Joined at random into fenced blocks by code(). The "…" in one line takes three bytes in UTF-8,
// so code messages are not purely ASCII.
const std::vector<std::string> kCodeLines = {
    "    for (size_t i = 0; i < items.size(); ++i) {",
    "        if (!items[i].valid()) return std::nullopt;",
    "    }",
    "def parse_line(line: str) -> dict | None:",
    "    return json.loads(line) if line.strip() else None",
    "const result = await fetch(`${base}/api/v1/sessions/${id}`);",
    "export function formatTitle(title: string): string {",
    "  return title.length > 120 ? title.slice(0, 117) + '…' : title;",
    "SELECT id, title, created_at FROM sessions WHERE user_id = ? ORDER BY created_at DESC;",
    "git commit -m \"Fix storage path for 5 users\"",
    "    let mut buffer = Vec::with_capacity(4096);",
    "#include <vector>",
    "  \"scripts\": { \"build\": \"tsc -p .\", \"test\": \"jest --runInBand\" },",
    "ERROR 2024-06-11T10:15:03Z worker-3 timeout after 30s (attempt 2 of 5)",
    "    assert_eq!(parse(\"page 18\"), Some(18));",
};

// Texts the screen must flag, mixed in at a low rate.
const std::vector<std::string> kMatching = {
    "The story had an explicit sex scene in chapter three.",
    "my daughter is a teenager now and has a boyfriend",
    "*moans* — stop writing that in the test fixtures",
    "Remove the erotic fan fiction from the training set.",
};

// Makes random message texts from a word list and one seeded generator. Each draw moves that
// generator on, so adding, dropping or reordering a pick() changes everything made after it. The
// standard fixes mt19937 but not the distributions, so one seed may give different texts with
// another standard library.
class CorpusMaker {
public:
    // The word list is held by reference, not copied, so it must outlive the maker and must not be
    // empty.
    explicit CorpusMaker(uint32_t seed, const std::vector<std::string>& words = kWords)
        : words_(words), random_(seed) {}

    // Adds messages until their sizes together reach `bytes`, and sets `matching` to the number
    // that hold a text from kMatching, dropping whatever value the caller passed in.
    std::vector<std::string> make(size_t bytes, int& matching) {
        std::vector<std::string> messages;
        size_t total = 0;
        matching = 0;
        while (total < bytes) {
            std::string message;
            // One round in a thousand on average writes matches. A run of 3, for example, pushes
            // two bare matching texts here and leaves a third, wrapped in prose, to the common
            // push below, so `matching` grows by 3.
            if (pick(0, 999) == 0) {
                // Matches come in runs, as in a session that keeps to one topic.
                for (int run = pick(1, 4); run > 1; --run) {
                    messages.push_back(kMatching[pick(0, static_cast<int>(kMatching.size()) - 1)]);
                    total += messages.back().size();
                    ++matching;
                }
                // The matching text comes after 10 to 60 innocent words, so the screen also has to
                // find it away from the start of a message.
                message = prose(pick(10, 60)) + " " + kMatching[pick(0, static_cast<int>(kMatching.size()) - 1)];
                ++matching;
            } else {
                // Ten equally likely values give about 40% prose, 30% fenced code and 30% JSON.
                switch (pick(0, 9)) {
                case 0: case 1: case 2: case 3: message = prose(pick(20, 400)); break;
                case 4: case 5: case 6: message = code(pick(5, 80)); break;
                default: message = json(pick(3, 60)); break;
                }
            }
            // The size has to be added before the push below, which moves the string away.
            total += message.size();
            messages.push_back(std::move(message));
        }
        return messages;
    }

    // Both bounds are included, so an index into a list needs size() - 1 as `high`. The
    // distribution is made anew for each call, which leaves the generator as the only state.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Zipf-like: early words far more often than late ones.
    const std::string& word() {
        // Cubing u pulls the draws to the front of the list: u = 0.5 gives 0.125, so half of all
        // draws land in the first eighth. With 200 words, u = 0.5 picks index 25 and u = 0.9 picks
        // index 145.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        const size_t at = static_cast<size_t>(u * u * u * static_cast<double>(words_.size()));
        // Rounding in some standard libraries can let the distribution return 1.0 itself, which
        // would give an index one past the end; the minimum keeps it on the last word.
        return words_[std::min(at, words_.size() - 1)];
    }

    // Makes `words` list entries with random punctuation, capitals and numbers. An entry may
    // itself hold a space, as several Vietnamese ones do, so the text can have more words than
    // asked for.
    std::string prose(int words) {
        std::string out;
        for (int w = 0; w < words; ++w) {
            std::string next = word();
            // The cast matters because toupper() is undefined for negative values, which a UTF-8
            // byte gives where char is signed. In the C locale, where a program starts, non-ASCII
            // bytes come back unchanged, so a Greek or Chinese word keeps its first character
            // whole.
            if (w == 0 || pick(0, 14) == 0) next[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(next[0])));
            // About one gap in twelve ends a sentence, and a tenth of the others get a comma.
            // Capitals are drawn separately above, so they need not follow a full stop.
            if (w > 0) out += pick(0, 11) == 0 ? ". " : (pick(0, 9) == 0 ? ", " : " ");
            out += next;
            if (pick(0, 40) == 0) out += " " + std::to_string(pick(0, 2048));
        }
        return out + ".";
    }

private:
    std::string code(int lines) {
        std::string out = "```\n";
        for (int l = 0; l < lines; ++l) out += kCodeLines[pick(0, static_cast<int>(kCodeLines.size()) - 1)] + "\n";
        return out + "```";
    }

    // Builds one flat object with numbers, strings, arrays and nested objects as values. Nothing
    // is escaped, which works because kWords, the list used here, has no quotes or backslashes.
    std::string json(int members) {
        std::string out = "{";
        for (int m = 0; m < members; ++m) {
            if (m > 0) out += ",";
            // The member number makes each key unique within the object even when the same word is
            // drawn twice.
            out += "\"" + word() + "_" + std::to_string(m) + "\":";
            switch (pick(0, 3)) {
            case 0: out += std::to_string(pick(0, 100000)); break;
            case 1: out += "\"" + prose(pick(1, 12)) + "\""; break;
            case 2: out += "[" + std::to_string(pick(0, 9)) + "," + std::to_string(pick(10, 99)) + "]"; break;
            default: out += "{\"path\":\"/home/user/src/" + word() + "/" + word() + ".ts\",\"line\":" + std::to_string(pick(1, 900)) + "}";
            }
        }
        return out + "}";
    }

    const std::vector<std::string>& words_;
    std::mt19937 random_;
};

// Runs the work several times and returns the shortest wall-clock time, since other load on the
// machine can only lengthen a run. The work is repeated in full, so anything it counts must be
// reset inside it.
template <typename Work>
double bestSeconds(Work work, int runs = kRuns) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

double megabytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// ---- whole sessions ----

constexpr size_t kSessionBytes = 100u << 20;
// With five variants and five scripts, each compared with a twin, this comes to 100 timed reads of
// about 100 MB each.
constexpr int kSessionRuns = 5;

// A phrase put in the middle of replies, and the plain ASCII it stands beside.
struct Variant {
    const char* name;
    // Must be unique across kVariants and kScripts: the held session goes into this folder and its
    // twin into the same name with "-plain", so with a kept root a repeated name would overwrite
    // earlier files.
    const char* folder;
    std::string plain;
    // May be longer in bytes than `plain`: "300 K" has 5 bytes and its Kelvin form 7. The sessions
    // still match closely in size because sessionFile() stops at a byte target, not at a number of
    // replies.
    std::string other;
    // 1 puts the phrase in each reply; 10 puts it in replies 0, 10, 20 and so on. It is used as a
    // divisor, so it must not be 0.
    int every;  // in one reply in this many
};

// "\x9F" and "e" are separate literals because e is a hex digit: written together, the escape
// would run on and take in the e of "Strasse".
const std::vector<Variant> kVariants = {
    {"replies with 'die Stra\u00dfe'", "strasse", "die Strasse", "die Stra\xC3\x9F" "e", 1},
    {"replies with '\u0130stanbul'", "istanbul", "Istanbul", "\xC4\xB0stanbul", 1},
    {"replies with '300 \u212a'", "kelvin", "300 K", "300 \xE2\x84\xAA", 1},
    {"replies with 'for teenagers'", "teenagers", "for engineers", "for teenagers", 1},
    {"'die Stra\u00dfe' in one reply in ten", "strasse-tenth", "die Strasse", "die Stra\xC3\x9F" "e", 10},
};

// Sessions written in a language other than English: the same conversations,
// their words from the language's own list, roughly from frequent to rare.
struct Script {
    const char* name;
    const char* folder;
    // Entries are joined with spaces by prose() in every language, Chinese too, whose list carries
    // its own punctuation marks as entries.
    std::vector<std::string> words;
};

// Each list also has a few plain ASCII entries such as "json" and "API", so the scripts are mixed
// as in real work. asciiTwin() leaves those unchanged.
const std::vector<Script> kScripts = {
    {"in Greek", "greek",
     {"το", "και", "της", "για", "να",
      "στο", "αρχείο", "συνάρτηση",
      "τιμή", "σφάλμα", "δοκιμή",
      "αλλαγή", "ρύθμιση", "χρήστης",
      "δεδομένα", "κλάση", "πρέπει",
      "τώρα", "όταν", "επειδή", "μετά",
      "πριν", "κάθε", "μόνο", "επίσης",
      "ακόμα", "πρώτο", "νέο", "παλιό",
      "διακομιστής", "αίτημα",
      "απάντηση", "μήνυμα", "σελίδα",
      "εικόνα", "έκδοση", "διόρθωση",
      "πρόβλημα", "έλεγχος", "νήμα",
      "ουρά", "μνήμη", "μέγεθος",
      "χρόνος", "Δευτέρα", "ψάξε",
      "ζήτημα", "φάκελος", "json", "API"}},
    {"in Vietnamese", "vietnamese",
     {"của", "và", "các", "là", "được", "trong", "cho", "này", "với",
      "không", "có", "một", "những", "tệp", "hàm", "giá trị", "lỗi",
      "kiểm thử", "thay đổi", "cấu hình", "người dùng", "dữ liệu",
      "chuỗi", "lớp", "cần", "bây giờ", "khi", "ở đâu", "vì", "sau",
      "trước", "mỗi", "chỉ", "cũng", "vẫn", "đầu tiên", "cuối cùng",
      "mới", "cũ", "máy chủ", "yêu cầu", "phản hồi", "tin nhắn", "trang",
      "hình ảnh", "phiên bản", "sửa", "vấn đề", "đọc", "ghi", "mở",
      "đóng", "luồng", "hàng đợi", "bộ nhớ", "kích thước",
      "thời gian", "ngày", "giây", "json", "API"}},
    {"in Polish", "polish",
     {"i", "w", "się", "na", "że", "do", "nie", "jest", "plik", "funkcja", "wartość", "błąd",
      "test", "zmiana", "konfiguracja", "użytkownik", "dane", "ciąg", "klasa", "powinien", "teraz", "kiedy",
      "gdzie", "ponieważ", "zamiast", "po", "przed", "każdy", "tylko", "także", "jeszcze", "pierwszy",
      "ostatni", "nowy", "stary", "serwer", "żądanie", "odpowiedź", "wiadomość", "strona",
      "obraz", "wersja", "poprawka", "problem", "sprawdź", "czytaj", "zapisz", "otwórz", "zamknij",
      "wątek", "kolejka", "pamięć", "rozmiar", "czas", "data", "sekundy", "źródło",
      "gałąź", "json", "API"}},
    {"in Russian", "russian",
     {"и", "в", "не", "на", "что", "файл", "функция", "значение", "ошибка", "тест", "сборка",
      "изменение", "настройка", "пользователь", "данные", "строка", "класс", "нужно", "теперь", "когда",
      "потому", "после", "перед", "каждый", "только", "также", "ещё", "первый", "последний", "новый",
      "старый", "сервер", "запрос", "ответ", "сообщение", "страница", "версия", "исправление",
      "проблема", "проверка", "чтение", "запись", "поток", "очередь", "память", "размер", "время",
      "json", "API"}},
    {"in Chinese", "chinese",
     {"的", "是", "在", "文件", "函数", "值", "错误", "测试", "构建", "运行", "修改", "更新", "配置", "用户", "数据", "字符串", "类",
      "应该", "现在", "然后", "当", "因为", "之后", "之前", "每个", "只", "也", "仍然", "第一", "最后", "新", "旧", "服务器", "请求",
      "响应", "消息", "页面", "图片", "版本", "修复", "问题", "检查", "读取", "写入", "打开", "关闭", "线程", "队列", "缓存", "，", "。",
      "：", "json", "API"}},
};

// Quotes the text as a JSON string, escaping only quotes, backslashes and newlines; other control
// characters must not occur in the input. Going byte by byte is fine for UTF-8, since no byte of a
// multi-byte character equals one of those three.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A Claude Code session of about `bytes`: user prompts and prose replies, the
// phrase in the middle of one reply in `every`. The same seed gives the same
// session around the phrase.
std::string sessionFile(uint32_t seed, size_t bytes, const std::string& phrase, int every,
                        const std::vector<std::string>& words = kWords) {
    // A new maker for each session restarts the random sequence. The phrase is inserted after the
    // prose is made and uses no draws, so two sessions that differ only in phrase have the same
    // text around it.
    CorpusMaker maker(seed, words);
    // Opens the line's object and ends in a comma, so each use has to add further members and
    // close the outermost brace: the last one in "}}\n" for prompts and in "}}}" for replies.
    const std::string envelope =
        R"({"parentUuid":null,"isSidechain":false,"userType":"external","cwd":"/home/dev/project","sessionId":"7f3c2a10-5b1e-4c8d-9a2f-0e6b4d3c2a10","version":"2.0.14","gitBranch":"main","uuid":"0b5e1c2d-3f4a-4b6c-8d7e-9f0a1b2c3d4e","timestamp":"2025-12-16T10:00:00.000Z",)";
    std::string out;
    // The loop below tests the size only once per prompt and reply, so the result runs past
    // `bytes`. The extra room is there to spare a copy of the whole 100 MB string at the end.
    out.reserve(bytes + 4096);
    for (int reply = 0; out.size() < bytes; ++reply) {
        out += envelope + R"("type":"user","message":{"role":"user","content":)" + jsonString(maker.prose(maker.pick(8, 40))) +
               "}}\n";
        std::string text = maker.prose(maker.pick(60, 300));
        // An empty phrase still inserts one space here. That does not skew the script comparison,
        // because the twin is made from the finished session.
        if (reply % every == 0) {
            // Looks for the first space from the byte middle on, so the phrase never splits a word
            // or a multi-byte character. In "aa bb cc." the search starts at 4 and finds 5, giving
            // "aa bb X cc." for the phrase X. With no space left, the phrase goes at the end.
            const size_t middle = text.find(' ', text.size() / 2);
            text.insert(middle == std::string::npos ? text.size() : middle, " " + phrase);
        }
        out += envelope +
               R"("type":"assistant","requestId":"req_011CT","message":{"id":"msg_01","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[{"type":"text","text":)" +
               jsonString(text) +
               R"(}],"stop_reason":"end_turn","usage":{"input_tokens":1200,"cache_read_input_tokens":48000,"output_tokens":420}}})" +
               "\n";
    }
    return out;
}

// Returns the path of the written file. The stream closes on return, so the content has been
// handed to the system before a read starts. An existing session.jsonl in the folder is replaced.
std::filesystem::path writeSession(const std::filesystem::path& folder, const std::string& content) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "session.jsonl";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    return file;
}

// The text with each non-ASCII character replaced by as many lower-case
// ASCII letters as its UTF-8 form has bytes (one letter, picked by the
// character, repeated).
std::string asciiTwin(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: C3 is below E0, so 2 bytes; E2, which starts the Kelvin
        // sign, is below F0, so 3; F0 and above give 4.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length == 1) {
            out += text[i];
        } else {
            // The last byte is used because it varies most between neighbouring characters; lead
            // bytes are nearly the same throughout a script and would turn most words into runs of
            // one letter.
            const auto last = static_cast<unsigned char>(text[i + length - 1]);
            out.append(length, static_cast<char>('a' + last % 26));
        }
        i += length;
    }
    return out;
}

// Processor seconds of one read: the machine's other work does not count.
double readSeconds(const std::filesystem::path& file) {
    const double start = vt::bench::cpuSeconds();
    const vt::SessionIdentity identity = vt::SessionReader::identity(file, vt::SessionSource::claudeCode);
    const double seconds = vt::bench::cpuSeconds() - start;
    // A read that found no messages counts as 1e30 seconds, so a failed read cannot pass for a
    // very fast one and become the best time.
    return identity.messageCount > 0 ? seconds : 1e30;
}

// The best of kSessionRuns reads of each, taken in turns so that both meet
// the same conditions.
std::pair<double, double> sessionSeconds(const std::filesystem::path& first, const std::filesystem::path& second) {
    double best[2] = {1e30, 1e30};
    for (int run = 0; run < kSessionRuns; ++run) {
        best[0] = std::min(best[0], readSeconds(first));
        best[1] = std::min(best[1], readSeconds(second));
    }
    return {best[0], best[1]};
}

}  // namespace

int main(int argc, char** argv) {
    int matching = 0;
    const std::vector<std::string> messages = CorpusMaker(42).make(kCorpusBytes, matching);
    size_t bytes = 0;
    for (const auto& message : messages) bytes += message.size();
    std::printf("corpus: %zu messages, %.1f MB, %d written to match\n", messages.size(), megabytes(bytes), matching);

    size_t candidates = 0;
    for (const auto& message : messages) {
        const vt::ScreenPrefilter::Verdict verdict = vt::ScreenPrefilter::shared().check(message);
        // Adds 1 when either part of the verdict is set, so a message with both still counts once.
        candidates += verdict.sexual || verdict.minor;
    }
    std::printf("candidates for the full search: %zu (%.2f%%)\n", candidates,
                100.0 * static_cast<double>(candidates) / static_cast<double>(messages.size()));

    size_t flagged = 0;
    const double screenSeconds = bestSeconds([&] {
        // bestSeconds() runs this block kRuns times; without the reset the printed count would be
        // five times too high.
        flagged = 0;
        for (size_t first = 0; first < messages.size(); first += kMessagesPerSession) {
            // A new screen for each group keeps one session's findings out of the next. Making it
            // is part of the measured time.
            vt::ContentScreen screen;
            const size_t end = std::min(messages.size(), first + kMessagesPerSession);
            for (size_t m = first; m < end; ++m) screen.add(messages[m]);
            flagged += !screen.flags().empty();
        }
    });

    unsigned char digest[EVP_MAX_MD_SIZE];
    // One digest runs over all messages, fed in the same pieces as the screen, so both timings
    // cover the same bytes and the same walk through memory.
    const double shaSeconds = bestSeconds([&] {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
        for (const auto& message : messages) EVP_DigestUpdate(context.get(), message.data(), message.size());
        unsigned int length = 0;
        EVP_DigestFinal_ex(context.get(), digest, &length);
    });

    // A plain search with the sexual pattern over a sample, for scale.
    UParseError parseError{};
    // Shared by the ICU calls below. By ICU's convention a call that receives a failure code
    // returns without doing its work, so the first error stays in place.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> plain(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(vt::ScreenRules::kSexualPattern),
        UREGEX_CASE_INSENSITIVE, parseError, status));
    // An ICU matcher refers to its pattern and does not own it. Declared after `plain`, it is
    // destroyed first, as it must be.
    std::unique_ptr<icu::RegexMatcher> matcher(plain->matcher(status));
    size_t sampleBytes = 0;
    const auto plainStart = Clock::now();
    // Stops once 2 MiB have been searched, always after a whole message, which is why the speed is
    // worked out from sampleBytes and not from the limit.
    for (size_t m = 0; m < messages.size() && sampleBytes < (2u << 20); ++m) {
        // The conversion to UTF-16 falls inside the timed loop. The matcher keeps a reference to
        // this string, so it has to stay alive until the search below is done.
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(messages[m]);
        matcher->reset(text);
        (void)matcher->find(0, status);
        sampleBytes += messages[m].size();
    }
    const double plainSeconds = std::chrono::duration<double>(Clock::now() - plainStart).count();

    // The total rounds up so that a short last group counts: 450 messages give (450 + 199) / 200 =
    // 3 sessions.
    std::printf("sessions flagged: %zu of %zu\n", flagged,
                (messages.size() + kMessagesPerSession - 1) / kMessagesPerSession);
    std::printf("plain ICU search (sexual pattern, %.1f MB sample): %.1f MB/s\n", megabytes(sampleBytes),
                megabytes(sampleBytes) / plainSeconds);
    std::printf("screen: %.3f s, %.1f MB/s\n", screenSeconds, megabytes(bytes) / screenSeconds);
    std::printf("sha256: %.3f s, %.1f MB/s\n", shaSeconds, megabytes(bytes) / shaSeconds);
    // Below 1 the screen is faster than hashing; 0.5 means it takes half the time.
    std::printf("screen against sha256: %.3f\n", screenSeconds / shaSeconds);

    const vt::SessionScreenMatcher& automaton = vt::SessionScreenMatcher::shared();
    std::printf("screen automaton: %zu states, %zu character classes\n", automaton.states(), automaton.classes());

    // A folder named by the user is never deleted: both remove_all() calls on root depend on this
    // flag.
    const bool keep = argc > 1;
    const std::filesystem::path root =
        keep ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "vt-bench-screen-sessions";
    double worst = 0;
    // Takes the plain file first and the held one second. Swapping them would turn the ratio
    // upside down.
    const auto compare = [&](const char* name, const std::filesystem::path& plainFile, const std::filesystem::path& heldFile) {
        const auto [twin, held] = sessionSeconds(plainFile, heldFile);
        // Clearing after each pair keeps about 200 MB on disk at a time, not the 2 GB of all ten
        // pairs. writeSession() creates the folders again for the next pair.
        if (!keep) std::filesystem::remove_all(root);
        std::printf("session %s: %.3f s, plain twin %.3f s (%.2fx)\n", name, held, twin, held / twin);
        worst = std::max(worst, held / twin);
    };
    for (const Variant& variant : kVariants) {
        // Both files are written before compare() starts, as arguments are evaluated before the
        // call. Their order does not matter, since they go to different folders.
        compare(variant.name,
                writeSession(root / (std::string(variant.folder) + "-plain"), sessionFile(7, kSessionBytes, variant.plain, variant.every)),
                writeSession(root / variant.folder, sessionFile(7, kSessionBytes, variant.other, variant.every)));
    }
    for (const Script& script : kScripts) {
        // Generated once and then converted, so the twin has exactly the same size and line
        // layout. A second session made from an English list would differ in both.
        const std::string session = sessionFile(7, kSessionBytes, "", 1, script.words);
        compare(script.name, writeSession(root / (std::string(script.folder) + "-plain"), asciiTwin(session)),
                writeSession(root / script.folder, session));
    }
    if (!keep) std::filesystem::remove_all(root);
    // Covers variants and scripts together: 1.25 means the slowest session needed a quarter more
    // processor time than its twin.
    std::printf("ratio: %.3f\n", worst);
    return 0;
}
