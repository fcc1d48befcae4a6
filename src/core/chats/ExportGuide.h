#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vt {

// One chat platform's instructions for obtaining a data export.
struct ExportGuide {
    struct Link {
        std::string label;
        std::string href;
        friend bool operator==(const Link&, const Link&) = default;
    };

    std::string platform;
    std::string label;
    std::vector<std::string> steps;  // shown numbered
    std::string file;                // which file to drop
    Link open;                       // where the export is requested
    std::optional<Link> guide;       // the platform's own help article

    // The five guides, in the order the chat-upload screen shows them.
    static const std::vector<ExportGuide>& all();

    friend bool operator==(const ExportGuide&, const ExportGuide&) = default;
};

}  // namespace vt
