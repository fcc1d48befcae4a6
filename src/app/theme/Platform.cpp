/*
 * Holds two fixed tables of platforms and looks up rows by key. The tables are built on the first
 * call and live until the process ends, so the spans and row pointers handed out stay valid.
 * symbolFor relies on find, which searches the coding agents before the chat sites.
 */
#include "theme/Platform.h"

#include <array>

namespace vt {

std::span<const Platform> Platform::mac() {
    // The returned span only points into this array, so it has to be static; a plain local would
    // leave the caller with a dangling view.
    static const std::array<Platform, 3> rows{{
        {QStringLiteral("codex"), QStringLiteral("Codex"), QStringLiteral("terminal"), Kind::Mac,
         QStringLiteral("OpenAI's coding agent, in the terminal and the app.")},
        {QStringLiteral("claude_code"), QStringLiteral("Claude Code"),
         QStringLiteral("chevron.left.forwardslash.chevron.right"), Kind::Mac,
         QStringLiteral("Anthropic's coding agent.")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor"), QStringLiteral("cursorarrow.rays"), Kind::Mac,
         QStringLiteral("The AI code editor.")},
    }};
    return rows;
}

std::span<const Platform> Platform::browser() {
    static const std::array<Platform, 5> rows{{
        {QStringLiteral("chatgpt"), QStringLiteral("ChatGPT"), QStringLiteral("bubble.left.and.bubble.right"),
         Kind::Browser, QStringLiteral("Chats on chatgpt.com.")},
        {QStringLiteral("claude_chat"), QStringLiteral("Claude"), QStringLiteral("text.bubble"), Kind::Browser,
         QStringLiteral("Chats on claude.ai.")},
        {QStringLiteral("gemini"), QStringLiteral("Gemini"), QStringLiteral("sparkles"), Kind::Browser,
         QStringLiteral("Chats on gemini.google.com.")},
        {QStringLiteral("grok"), QStringLiteral("Grok"), QStringLiteral("bolt.horizontal"), Kind::Browser,
         QStringLiteral("Chats on grok.com.")},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek"), QStringLiteral("waveform.path"), Kind::Browser,
         QStringLiteral("Chats on chat.deepseek.com.")},
    }};
    return rows;
}

const Platform* Platform::find(const QString& key) {
    // The list copies two spans, not the rows, so the address returned is that of a row in the
    // static tables and outlives the loop.
    for (const auto& rows : {mac(), browser()})
        for (const Platform& p : rows)
            if (p.key == key)
                return &p;
    return nullptr;
}

QString Platform::symbolFor(const QString& key) {
    // The pointer is null for an unknown key, hence the test before the symbol is read.
    const Platform* p = find(key);
    return p ? p->symbol : fallbackSymbol;
}

} // namespace vt
