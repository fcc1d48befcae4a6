#include "chats/ChatIntake.h"

#include "chats/ChatFormatDetector.h"
#include "chats/ChatOpenedFile.h"
#include "chats/ChatReadError.h"
#include "chats/ChatTooLargeError.h"
#include "chats/ChatZipArchive.h"
#include "chats/ClaudeLinksError.h"
#include "text/EcmaString.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

namespace {

struct Failure {
    std::u16string name;
    std::u16string message;
    bool isManifest = false;
    std::optional<ClaudeLinksError> links;
    bool tooLarge = false;
};

bool endsWithCaseless(std::u16string_view text, std::u16string_view suffix) {
    return EcmaString::endsWithAsciiCaseless(text, suffix);
}

// \.(json|md|markdown)$|(^|\/)MyActivity\.html?$  (any case)
bool isReadableEntry(std::u16string_view path) {
    if (endsWithCaseless(path, u".json") || endsWithCaseless(path, u".md") || endsWithCaseless(path, u".markdown")) {
        return true;
    }
    for (std::u16string_view page : {u"MyActivity.html", u"MyActivity.htm"}) {
        if (!endsWithCaseless(path, page)) continue;
        size_t start = path.size() - page.size();
        if (start == 0 || path[start - 1] == u'/') return true;
    }
    return false;
}

// (^|\/)(__MACOSX\/|\._)  (case as written)
bool isMacMetadataEntry(std::u16string_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (i != 0 && path[i - 1] != u'/') continue;
        std::u16string_view rest = path.substr(i);
        if (rest.substr(0, 9) == u"__MACOSX/" || rest.substr(0, 2) == u"._") return true;
    }
    return false;
}

// (^|\/)gemini_(gems|scheduled_actions)_data\.html?$  (any case)
bool isGeminiGemsEntry(std::u16string_view path) {
    for (std::u16string_view page : {u"gemini_gems_data.html", u"gemini_gems_data.htm",
                                     u"gemini_scheduled_actions_data.html", u"gemini_scheduled_actions_data.htm"}) {
        if (!endsWithCaseless(path, page)) continue;
        size_t start = path.size() - page.size();
        if (start == 0 || path[start - 1] == u'/') return true;
    }
    return false;
}

std::u16string unreadableZip(std::u16string_view name) { return std::u16string(name) + u" isn't a readable ZIP file."; }

std::u16string manifestSentence(std::u16string_view name) {
    return std::u16string(name) +
           u" looks like the list of files in your download, not your chats. Pick the ZIP you downloaded, or the other "
           u"files that came with it.";
}

std::vector<std::u16string> namesOf(const std::vector<Failure>& failures) {
    std::vector<std::u16string> names;
    for (const auto& f : failures) names.push_back(f.name);
    return names;
}

// Why files held nothing: a lone file's own sentence (or the manifest's),
// else the sentence for several.
std::u16string notRecognisedSentence(const std::vector<Failure>& failures) {
    if (failures.size() == 1) {
        const Failure& only = failures.front();
        return only.isManifest ? manifestSentence(only.name) : only.message;
    }
    const std::u16string names = ChatIntake::nameList(namesOf(failures));
    if (std::all_of(failures.begin(), failures.end(), [](const Failure& f) { return f.isManifest; })) {
        return names + u" look like lists of the files in your download, not your chats. Pick the ZIP you "
                       u"downloaded, or the other files that came with it.";
    }
    return u"None of these files hold conversations we recognize: " + names +
           u". Upload the ZIP from the app's data export, or all the files from the unzipped download.";
}

// One file's failure as it stands; of several, those too large to read are
// named first, for that, then why the others held nothing. A lone link list
// among them speaks as it would alone, and its links go with its sentence.
[[noreturn]] void throwCombined(const std::vector<Failure>& failures) {
    if (failures.size() == 1 && failures.front().links) throw *failures.front().links;
    if (failures.size() == 1) throw ChatReadError(notRecognisedSentence(failures));
    std::vector<Failure> tooLarge;
    std::vector<Failure> others;
    for (const auto& f : failures) (f.tooLarge ? tooLarge : others).push_back(f);
    std::u16string sentence;
    if (tooLarge.size() == 1) sentence = tooLarge.front().message;
    if (tooLarge.size() > 1) sentence = ChatIntake::nameList(namesOf(tooLarge)) + u" are too large to read.";
    if (others.size() == 1 && others.front().links) {
        const ClaudeLinksError& list = *others.front().links;
        throw ClaudeLinksError(sentence + u" " + list.message(), list.links());
    }
    if (!others.empty()) sentence += (sentence.empty() ? u"" : u" ") + notRecognisedSentence(others);
    throw ChatReadError(sentence);
}

// The sink, counting the conversations that stay handed over.
ChatConversationSink counting(const ChatConversationSink& sink, size_t& count) {
    ChatConversationSink counted{[&sink, &count](ChatConversation&& c) {
                                     ++count;
                                     sink.take(std::move(c));
                                 },
                                 [&sink, &count](size_t n) {
                                     count -= n;
                                     sink.withdraw(n);
                                 }};
    if (sink.takeFed) {
        counted.takeFed = [&sink, &count](ChatConversation&& c, const ChatConversationSink::MessageFeed& feed) {
            sink.takeFed(std::move(c), feed);  // nothing stays handed over when it throws
            ++count;
        };
    }
    return counted;
}

// Whether the entry reads to its end as it states: its checksum and size are
// known only there, so an entry that failed early may have failed from damage.
bool readsWhole(const ChatByteSource& entry) {
    std::vector<char> piece(size_t{1} << 16);
    try {
        const EcmaJson::Reader reader = entry.open();
        while (reader(piece.data(), piece.size()) > 0) {
        }
    } catch (const ChatZipArchive::Damaged&) {
        return false;
    }
    return true;
}

// A file's bytes, paid to the read's ceiling as an entry's are (each piece
// read, and whatever its readers do), so they stop coming once the read's
// stop is requested.
class StoppingSource final : public ChatByteSource {
public:
    StoppingSource(std::unique_ptr<ChatByteSource> source, ChatReadCeiling& ceiling)
        : source_(std::move(source)), ceiling_(ceiling) {}

    EcmaJson::Reader open() const override {
        ceiling_.checkStop();
        return [reader = source_->open(), &ceiling = ceiling_](char* buffer, size_t size) {
            ceiling.checkStop();
            const size_t n = reader(buffer, size);
            ceiling.pay(ChatReadCeiling::Kind::Inflated, n);
            return n;
        };
    }
    std::optional<uint64_t> size() const override { return source_->size(); }
    ChatReadCeiling* ceiling() const override { return &ceiling_; }

private:
    std::unique_ptr<ChatByteSource> source_;
    ChatReadCeiling& ceiling_;
};

// Room in the read's budget for as long as one file is read.
class FileRoom {
public:
    FileRoom(MemoryBudget& budget, uint64_t bytes)
        : budget_(budget), bytes_(bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes)) {
        budget_.raise(bytes_);
    }
    ~FileRoom() { budget_.lower(bytes_); }
    // The room is `bytes` from now on.
    void resize(uint64_t bytes) {
        budget_.lower(bytes_);
        bytes_ = bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
        budget_.raise(bytes_);
    }
    FileRoom(const FileRoom&) = delete;
    FileRoom& operator=(const FileRoom&) = delete;

private:
    MemoryBudget& budget_;
    size_t bytes_;
};

// The room a file's read needs in the budget: four times what it reads.
uint64_t roomFor(uint64_t bytes) { return bytes > UINT64_MAX / 4 ? UINT64_MAX : 4 * bytes; }

// Whether the read of an archive opens the entry (at `path`, its name).
bool opensEntry(const ChatZipArchive::Entry& entry, std::u16string_view path) {
    return !entry.isFolder && isReadableEntry(path) && !isMacMetadataEntry(path);
}

// What the read of an archive reads: its directory and the entries it
// opens, as the directory states them (a stored entry, like the directory,
// is read as it is), and the largest of those entries inflated. What it
// reads lies in the archive's data: a hole that the directory says an
// entry spans (where the entry fails, or its stream ends before it) buys
// nothing, so the bytes counted are at most those, compressed ones first;
// nor do real bytes that an entry's stream, read to its end, left unread.
struct EntriesRead {
    ChatReadCeiling::ReadBytes bytes;
    uint64_t largest = 0;
    uint64_t current = 0;  // what the entry reached last inflates to
};

uint64_t added(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// What the read of an archive reads of the entries it has reached so far:
// an entry that comes later lends those before it nothing.
class ReachedEntries {
public:
    explicit ReachedEntries(const ChatZipArchive& archive) : archive_(archive) {
        counted_.bytes.plain = archive.directoryBytes();
    }

    // The read opens the entry: it counts what it states.
    void reach(const ChatZipArchive::Entry& entry) {
        last_ = archive_.compressedRead(entry);
        bytesOf(entry) = added(bytesOf(entry), last_);
        counted_.largest = std::max(counted_.largest, entry.size);
        counted_.current = entry.size;
    }
    // The entry reached last has been read: it counts what its read found
    // it takes, which is never more than it stated.
    void wasRead(const ChatZipArchive::Entry& entry) {
        const uint64_t read = archive_.compressedRead(entry);
        bytesOf(entry) -= std::min(bytesOf(entry), last_ - std::min(last_, read));
        last_ = read;
    }

    EntriesRead read() const {
        EntriesRead read = counted_;
        uint64_t& compressed = read.bytes.compressed;
        uint64_t& plain = read.bytes.plain;
        const uint64_t data = archive_.dataBytes();
        compressed -= std::min(compressed, read.bytes.total() - std::min(read.bytes.total(), data));
        plain = std::min(plain, data - std::min(data, compressed));
        return read;
    }

private:
    uint64_t& bytesOf(const ChatZipArchive::Entry& entry) {
        return entry.stored ? counted_.bytes.plain : counted_.bytes.compressed;
    }

    const ChatZipArchive& archive_;
    EntriesRead counted_;  // before the archive's data bound them
    uint64_t last_ = 0;    // what the entry reached last counts
};

// The room an archive's read needs: what the archive holds for its
// directory, and that of a file of the entries it reads, or of its largest
// entry's text where more, so that an entry is read within the room a file
// of its text would have: it inflates to exactly what it states. Past
// kEntrySizedRoomUpTo that room stops growing, so that a bomb cannot claim
// gigabytes of memory. Nor does the entry being read have more room than a
// file of its text: what the entries' bytes buy is no room for a small one.
uint64_t roomForEntries(const ChatZipArchive& archive, const EntriesRead& read) {
    const uint64_t entries = read.bytes.compressed + (read.bytes.plain - std::min(read.bytes.plain, archive.directoryBytes()));
    const uint64_t room = std::max(entries, std::min(read.largest, ChatIntake::kEntrySizedRoomUpTo));
    return added(archive.held(), roomFor(std::min(room, read.current)));
}

// The archive, opened within the read's ceiling and budget (nullptr where
// it is no sound ZIP); too large to read where opening it would pass either.
std::unique_ptr<ChatZipArchive> openArchive(const ChatFile& file, MemoryBudget& budget, ChatReadCeiling& ceiling) {
    // While it opens, its directory (read and paid for as it is, and no
    // larger than the bytes it is read from) has the share and room of an
    // archive of its size; once open, its read has those of what it holds
    // and reads.
    const auto opening = [&](uint64_t size, const auto& open) {
        ceiling.sizeShare({0, size});
        const FileRoom room(budget, roomFor(size));
        return open();
    };
    try {
        if (file.asText) return nullptr;  // text never opens as an archive, whatever it holds
        if (file.path.empty()) {
            return opening(file.bytes.size(), [&] { return ChatZipArchive::open(file.bytes, ceiling, budget); });
        }
        const std::optional<ChatOpenedFile> opened = ChatOpenedFile::open(file.path);
        if (!opened) return nullptr;
        // A hole buys nothing here either: libzip never finds a directory in one.
        return opening(opened->dataBytes(ceiling.stop()),
                       [&] { return ChatZipArchive::openFile(*opened, ceiling, budget); });
    } catch (const ChatReadCeiling::Passed&) {
        throw ChatTooLargeError(file.name);
    } catch (const ChatBudgetExceeded&) {
        ChatTooLargeError error(file.name, budget);
        budget.forgive();
        throw error;
    }
}

}  // namespace

std::u16string ChatIntake::nameList(const std::vector<std::u16string>& names) {
    std::u16string out;
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
        if (i) out += u", ";
        out += names[i];
    }
    if (names.size() > 4) {
        std::string more = std::to_string(names.size() - 4);
        out += u" and " + std::u16string(more.begin(), more.end()) + u" more";
    }
    return out;
}

size_t ChatIntake::readZip(const ChatFile& file, const ChatConversationSink& sink, MemoryBudget& budget,
                           ChatReadCeiling& ceiling) const {
    std::unique_ptr<ChatZipArchive> archive = openArchive(file, budget, ceiling);
    if (!archive) throw ChatReadError(unreadableZip(file.name));
    // The share and room grow with the entries as the read reaches them.
    ReachedEntries reached(*archive);
    FileRoom room(budget, 0);
    const auto resize = [&] {
        const EntriesRead read = reached.read();
        ceiling.sizeShare(read.bytes);
        room.resize(roomForEntries(*archive, read));
    };
    resize();

    ChatFormatDetector detector(parsers_);
    size_t found = 0;
    const ChatConversationSink counted = counting(sink, found);
    bool gems = false;
    bool tooLarge = false;
    bool damaged = false;
    std::vector<const ChatZipArchive::Entry*> unexplained;  // entries that failed for their content
    for (const auto& entry : archive->entries()) {
        ceiling.checkStop();
        std::u16string path = EcmaString::fromUtf8(entry.rawName);
        gems = gems || isGeminiGemsEntry(path);
        if (!opensEntry(entry, path)) continue;
        reached.reach(entry);
        resize();
        // A failure inside an entry is dropped without a trace: the other entries
        // may still hold the conversations. The entry is inflated as it is read,
        // and its checksum is known only at its end, so whatever it handed over
        // before it failed is taken back. Only when no entry gives a conversation
        // is an entry too large or damaged named as the reason.
        const size_t before = found;
        bool failed = true;
        try {
            detector.detectSource(path, *archive->source(entry, ceiling), budget, counted);
            failed = false;
        } catch (const ChatReadCeiling::Passed&) {
            tooLarge = true;
        } catch (const ChatTooLargeError&) {
            tooLarge = true;
        } catch (const ChatZipArchive::Damaged&) {
            damaged = true;
        } catch (const std::exception&) {
            unexplained.push_back(&entry);
        }
        // The ceiling holds for the whole archive: past it, none of it is kept.
        // Asked before the entry's rows go, which gives back the rows' memory
        // that passed it, and once the share is what the entry's read found
        // it reads.
        reached.wasRead(entry);
        resize();
        const bool passed = ceiling.passed();
        if (failed) counted.withdraw(found - before);
        if (passed) {
            counted.withdraw(found);
            throw ChatTooLargeError(file.name);
        }
    }
    if (found > 0) return found;
    // Nothing read, and the reason may be the archive's size or its damage
    // rather than its content; an entry already read soundly to its end is
    // not read again.
    for (size_t i = 0; i < unexplained.size() && !tooLarge && !damaged; ++i) {
        if (archive->readSoundToItsEnd(*unexplained[i])) continue;
        try {
            damaged = !readsWhole(*archive->source(*unexplained[i], ceiling));
        } catch (const ChatReadCeiling::Passed&) {
            tooLarge = true;
        }
    }
    if (tooLarge) throw ChatTooLargeError(file.name);
    if (damaged) throw ChatReadError(unreadableZip(file.name));
    if (gems) {
        throw ChatReadError(file.name +
                            u" is Gemini's Gems export (the separate \"Gemini\" item in Takeout): it holds your Gems, not "
                            u"your chats. In Takeout choose My Activity, then Gemini Apps.");
    }
    throw ChatReadError(file.name + u" has no conversations we recognize. Upload the ZIP from the app's data export.");
}

void ChatIntake::readPlain(const std::u16string& name, std::unique_ptr<ChatByteSource> source, uint64_t bytes,
                           const ChatConversationSink& sink, MemoryBudget& budget, ChatReadCeiling& ceiling) const {
    ceiling.sizeShare({bytes, 0});
    const FileRoom room(budget, roomFor(bytes));
    ChatFormatDetector(parsers_).detectSource(name, StoppingSource(std::move(source), ceiling), budget, sink);
}

ChatIntake::Result ChatIntake::read(const std::vector<ChatFile>& files, const ChatConversationSink& sink,
                                    MemoryBudget& budget, ChatReadCeiling& ceiling) const {
    Result result;
    std::vector<Failure> failures;
    ChatFormatDetector detector(parsers_);
    size_t found = 0;
    const ChatConversationSink counted = counting(sink, found);
    for (const auto& file : files) {
        ceiling.checkStop();
        const bool archive = endsWithCaseless(file.name, u".zip");
        ceiling.beginShare();
        const size_t before = found;
        const size_t failed = failures.size();
        try {
            if (archive) {
                found += readZip(file, sink, budget, ceiling);
            } else if (!file.path.empty()) {
                const std::optional<ChatOpenedFile> opened = ChatOpenedFile::open(file.path);
                if (!opened) throw ChatReadError(file.name + u" couldn't be read.");
                readPlain(file.name, ChatByteSource::ofFile(*opened), opened->dataBytes(ceiling.stop()), counted, budget,
                          ceiling);
            } else if (!file.bytes.empty()) {
                readPlain(file.name, ChatByteSource::ofBytes(file.bytes), file.bytes.size(), counted, budget, ceiling);
            } else {
                ceiling.sizeShare({file.text.size(), 0});
                const FileRoom room(budget, roomFor(file.text.size()));
                std::vector<ChatConversation> conversations = detector.detect(file.name, file.text, ceiling);
                for (auto& c : conversations) counted.take(std::move(c));
            }
            // Rows past the ceiling are not kept: the file that passes it is too large.
            if (ceiling.rowMemoryPassed()) {
                counted.withdraw(found - before);
                throw ChatTooLargeError(file.name);
            }
        } catch (const ClaudeLinksError& e) {
            failures.push_back({file.name, e.message(), EcmaString::containsAsciiCaseless(file.name, u"manifest"), e});
        } catch (const ChatTooLargeError& e) {
            failures.push_back(
                {file.name, e.message(), EcmaString::containsAsciiCaseless(file.name, u"manifest"), {}, true});
        } catch (const ChatReadCeiling::Passed&) {
            counted.withdraw(found - before);
            failures.push_back({file.name, ChatTooLargeError::sentence(file.name),
                                EcmaString::containsAsciiCaseless(file.name, u"manifest"), {}, true});
        } catch (const ChatReadError& e) {
            failures.push_back({file.name, e.message(), EcmaString::containsAsciiCaseless(file.name, u"manifest"), {}});
        } catch (const std::exception&) {
            failures.push_back({file.name, file.name + u" couldn't be read.",
                                EcmaString::containsAsciiCaseless(file.name, u"manifest"), {}});
        }
        if (failures.size() > failed) ceiling.settleShare();
    }
    if (found == 0 && !failures.empty()) throwCombined(failures);
    // A file too large to read is named for that, not as one without conversations.
    for (const auto& f : failures) (f.tooLarge ? result.tooLarge : result.skipped).push_back(f.name);
    return result;
}

}  // namespace vt
