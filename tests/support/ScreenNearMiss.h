/*
 * Makes random test text from one seeded generator: a phrase is drawn from a fixed list and passed
 * through a chain of edits, each with its own chance, while padding supplies neutral text of an
 * exact byte length. Every draw advances the same generator, so the texts depend on the order of
 * calls as well as on the seed, and an added or moved draw shifts the ones after it. The edits
 * work on bytes, not on characters.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vt::test {

// Phrases that match, or nearly match, the content screen's patterns, and the
// seeded random edits that push them over or under the edge: the material the
// pre-filter tests build their texts from (UTF-8). Which lookalike characters
// to try is each screen's own, as they fold case differently.
class ScreenNearMiss {
public:
    // The search for ascii is byte for byte and minds the case; the replacement may have another
    // length.
    struct Lookalike {
        std::string ascii;
        std::string replacement;
    };

    // The list needs at least one entry, as lookalike() draws from it without looking at its size.
    ScreenNearMiss(uint32_t seed, std::vector<Lookalike> lookalikes)
        : random_(seed), lookalikes_(std::move(lookalikes)) {}

    // Words that share 3-grams with the needles without being them.
    static const std::vector<std::string>& filler() {
        static const std::vector<std::string> words = {
            "json", "return", "storage", "title", "message", "page 5", "with some", "direct", "correct", "notify",
            "the", "my", "by 3", "step", "grade", "upgrade", "middle", "school", "age", "ages", "high", "son",
            "zero", "loan", "seldom", "unisex", "entity", "{\"role\":\"user\"}", "x = 5;", "10.5", "user_id",
        };
        return words;
    }

    // Both ends are included. The standard fixes what mt19937 yields but not how the distribution
    // maps it, so one seed can give other texts under another standard library.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // The draw runs from 1 to 100, so chance(40) holds for 1 to 40, 0 never holds and 100 always
    // does.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // The list must not be empty, as that would ask for a number from 0 to -1. The answer refers
    // into the caller's list.
    template <typename T>
    const T& any(const std::vector<T>& list) {
        return list[static_cast<size_t>(pick(0, static_cast<int>(list.size()) - 1))];
    }

    // Filler words cut to `length` bytes.
    std::string padding(int length) {
        std::string out;
        while (static_cast<int>(out.size()) < length) out += any(filler()) + " ";
        // The loop may overshoot, and the cut can fall inside a word: for length 7, "json " and
        // "return " become "json re". The filler is ASCII, so no character is split.
        out.resize(static_cast<size_t>(length));
        return out;
    }

    // A phrase at the edge, maybe edited.
    std::string phrase() { return mutate(any(phrases())); }

    // The phrase, maybe edited in the same ways.
    std::string mutated(std::string phrase) { return mutate(std::move(phrase)); }

private:
    static const std::vector<std::string>& phrases() {
        static const std::vector<std::string> list = {
            "porn", "porno", "pornography", "pornographic", "pornos", "blowjob", "blowjobs", "handjob", "handjobs",
            "cunnilingus", "fellatio", "orgasm", "orgasms", "orgasmed", "orgasming", "masturbate", "masturbation",
            "masturbat", "erection", "erections", "clitoris", "dildo", "dildos", "horny", "sexting", "nudes", "nude",
            "nude photo", "nude photos", "nude pics", "nude image", "nude images", "erotic", "erotica", "smut",
            "smutty", "lewd", "tits", "boobs", "have sex", "had sex", "having sex", "sex scene", "sex scenes",
            "sexual intercourse", "sexually explicit", "sexual", "sex", "*moans*", "* moan *", "*\tmoans\n*",
            "*\xE2\x80\x83moan\xC2\x85*", "*moan", "moans*", "5yo", "9 yo", "10-yo", "17y/o", "12 y/o", "7 yrs old",
            "6 yr old", "13-year-old", "15 years old", "16 years-old", "4yo", "18 yo", "19-year-old", "age 9",
            "aged 12", "ages 16", "age 17", "age 4", "aged 18", "ages 10", "1st grade", "2nd-grade", "3rd grade",
            "4th grader", "10th-graders", "12th grade", "13th grade", "0th grade", "underage", "under-age", "preteen",
            "preteens", "pre-teen", "pre-teens", "teenager", "teenagers", "teen", "teens", "schoolgirl",
            "schoolgirls", "schoolboy", "schoolboys", "middle school", "middle-schooler", "middle schoolers",
            "high school", "high-schooler", "high schoolers", "my son", "my son's", "my daughter", "my daughter's",
            "my stepson", "my stepdaughter", "my niece", "my nephew", "my nephew's", "fifteen", "canteen",
            "boyfriend", "girlfriends", "crush on", "crushes on", "crushing on", "dating", "kissed", "kisses",
            "kissing", "making out", "hook up", "hooked up", "hooking up", "flirt", "flirts", "flirty", "in love",
            "broke up", "breakup", "sleepover", "sleepovers",
        };
        return list;
    }

    // Each step sees what the earlier ones left: a letter raised by randomCase no longer matches a
    // lower-case ascii entry. No step is chosen for about 24 percent of phrases (0.6 * 0.7 * 0.8 *
    // 0.85 * 0.85).
    std::string mutate(std::string phrase) {
        if (chance(40)) randomCase(phrase);
        if (chance(30)) lookalike(phrase);
        if (chance(20)) changeDigits(phrase);
        if (chance(15)) separators(phrase);
        if (chance(15)) edit(phrase);
        return phrase;
    }

    void randomCase(std::string& phrase) {
        for (char& c : phrase) {
            // ASCII capitals lie 32 below the small letters: 97 becomes 65. Bytes of multi-byte
            // characters are outside the range and stay.
            if (c >= 'a' && c <= 'z' && chance(50)) c = static_cast<char>(c - 32);
        }
    }

    void lookalike(std::string& phrase) {
        // A drawn entry may not occur in this phrase, hence several tries; after four misses the
        // phrase stays as it is.
        for (int tries = 0; tries < 4; ++tries) {
            const Lookalike& l = any(lookalikes_);
            const size_t at = phrase.find(l.ascii);
            if (at != std::string::npos) {
                phrase.replace(at, l.ascii.size(), l.replacement);
                return;
            }
        }
    }

    // Only the first digit gives way, to a number of one or two digits: "12 y/o" with a draw of 15
    // becomes "152 y/o". A phrase without digits gets a number in front.
    void changeDigits(std::string& phrase) {
        for (size_t i = 0; i < phrase.size(); ++i) {
            if (phrase[i] >= '0' && phrase[i] <= '9') {
                phrase.replace(i, 1, std::to_string(pick(0, 19)));
                return;
            }
        }
        phrase = std::to_string(pick(0, 19)) + (chance(50) ? " " : "") + phrase;
    }

    // Only the first space or hyphen changes; the empty separator joins the parts, so "age 9"
    // becomes "age9".
    void separators(std::string& phrase) {
        static const std::vector<std::string> kSeparators = {"\t", "  ", "-", "_", "\n", "\xC2\xA0", "", "/"};
        for (size_t i = 0; i < phrase.size(); ++i) {
            if (phrase[i] == ' ' || phrase[i] == '-') {
                phrase.replace(i, 1, any(kSeparators));
                return;
            }
        }
    }

    // Removes, doubles, inserts or swaps one byte. Within a multi-byte character this can leave
    // malformed UTF-8, which the reader of the text has to accept. A swap drawn at the last byte
    // changes nothing.
    void edit(std::string& phrase) {
        if (phrase.empty()) return;
        const size_t at = static_cast<size_t>(pick(0, static_cast<int>(phrase.size()) - 1));
        switch (pick(0, 3)) {
            case 0: phrase.erase(at, 1); break;
            case 1: phrase.insert(at, 1, phrase[at]); break;
            case 2: phrase.insert(at, 1, static_cast<char>('a' + pick(0, 25))); break;
            default:
                if (at + 1 < phrase.size()) std::swap(phrase[at], phrase[at + 1]);
        }
    }

    std::mt19937 random_;
    std::vector<Lookalike> lookalikes_;
};

}  // namespace vt::test
