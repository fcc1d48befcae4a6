/*
 * Builds the fixed help texts that tell a user how to get a chat export from each platform and
 * which file to drop. The records are made on the first call of all(), and later calls return the
 * same read-only list. Nothing is fetched or checked here: steps and links are plain strings,
 * partly joined from the host constants. Callers get the records in the order in which makeGuides
 * writes them.
 */
#include "chats/ExportGuide.h"

namespace vt {

namespace {

const std::string kClaudeHost = "claude.ai";
const std::string kChatGptHost = "chatgpt.com";
const std::string kTakeoutHost = "takeout.google.com";
// Used in the step text only: this platform's link names a different host in full, so a change
// here leaves the link as it was.
const std::string kGrokHost = "grok.com";
const std::string kDeepSeekHost = "chat.deepseek.com";

// The values are matched to ExportGuide's fields by position, so reordering the fields there means
// reordering them here; platform and label are both strings, and a swap would still compile.
// Neighbouring literals without a comma form one step, so a comma lost between two steps merges
// them silently. A platform without a help article gets std::nullopt as its last value.
std::vector<ExportGuide> makeGuides() {
    return {
        ExportGuide{
            "claude_chat",
            "Claude",
            {"In the browser where you're signed in to " + kClaudeHost +
                 " (web or desktop app, not mobile), open Settings \u2192 Privacy and click Export data.",
             "Claude emails a download link. Open it in that same browser: it expires after 24 hours and may work only once.",
             "Drop the download here. If it is a small manifest-\u2026.json file (a list of downloads, not your chats), we "
             "show the link(s) to your conversations.",
             "Open each link in the same browser (it may work only once), save the ZIP(s) and drop them here too. Skip "
             "the other downloads."},
            "The ZIP, Claude's manifest-\u2026.json list, the unzipped folder, the files inside it, or a conversation "
            "saved as Markdown (.md).",
            {"Open Claude's export page", "https://" + kClaudeHost + "/settings/data-privacy-controls"},
            ExportGuide::Link{"Claude's export guide",
                              "https://support.anthropic.com/en/articles/9450526-how-can-i-export-my-claude-ai-data"},
        },
        ExportGuide{
            "chatgpt",
            "ChatGPT",
            {"On " + kChatGptHost + ", open Settings \u2192 Data controls and click Export data, then Confirm export.",
             "ChatGPT emails a download link. Open it while signed in to the same account: it expires after 24 hours.",
             "Drop the download here unchanged."},
            "The ZIP, the unzipped folder, or the files inside it.",
            {"Open ChatGPT's data controls", "https://" + kChatGptHost + "/#settings/DataControls"},
            ExportGuide::Link{"OpenAI's export guide",
                              "https://help.openai.com/en/articles/7260999-how-do-i-export-my-chatgpt-history-and-data"},
        },
        ExportGuide{
            "gemini",
            "Gemini",
            {"On " + kTakeoutHost + ", click Deselect all, then tick My Activity.",
             "Click All activity data included, Deselect all, tick Gemini Apps, then OK. (Not the separate Gemini item: "
             "it holds only Gems, not chats.)",
             "Choose .zip as the file type and create the export. Format: HTML (the default) is read only if your Google "
             "account is in English; otherwise choose JSON. Google emails a link, usually the same day.",
             "Drop the ZIP here. Gemini's export has no chat threads, so prompts are grouped into chats by time: check "
             "the list before you upload."},
            "The Takeout ZIP, the unzipped folder, or the MyActivity.html or MyActivity.json inside it.",
            {"Open Google Takeout", "https://" + kTakeoutHost + "/"},
            ExportGuide::Link{"Google's Gemini export guide", "https://support.google.com/gemini/answer/13594961"},
        },
        ExportGuide{
            "grok",
            "Grok",
            {"In Grok (" + kGrokHost + "), open Settings \u2192 Data Controls and click Download account data.",
             "xAI prepares a ZIP of your account data, which can take a while. When it is ready, download it.",
             "Drop the ZIP here unchanged. Use xAI's account data, not X's own \"Download an archive of your data\": that "
             "one isn't read."},
            "The downloaded ZIP or JSON file, the unzipped folder, or the files inside it.",
            {"Open xAI's account data page", "https://accounts.x.ai/data"},
            std::nullopt,
        },
        ExportGuide{
            "deepseek",
            "DeepSeek",
            {"On " + kDeepSeekHost + " (the web app), open Settings \u2192 Data and click Export data.",
             "DeepSeek prepares your export, which can take a while. When it is ready, download it: the link is valid "
             "for 7 days.",
             "Drop the ZIP here unchanged. It also holds your account information; only the chats you select are "
             "uploaded."},
            "The downloaded ZIP or JSON file, the unzipped folder, or the files inside it.",
            {"Open DeepSeek", "https://" + kDeepSeekHost + "/"},
            ExportGuide::Link{"DeepSeek's export guide", "https://cdn.deepseek.com/policies/en-US/deepseek-faq.html"},
        },
    };
}

}  // namespace

const std::vector<ExportGuide>& ExportGuide::all() {
    // A local static is built once, on first use, and the language makes that wait safe when
    // several threads arrive together.
    static const std::vector<ExportGuide> guides = makeGuides();
    // Returned by reference, so no strings are copied. The vector is const and never grows, which
    // lets callers keep pointers to its elements while the program runs.
    return guides;
}

}  // namespace vt
