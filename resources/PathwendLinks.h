#pragma once
// The links panel: each label's place in the panel, its caption and the address it opens.
// The program's pages live on one download site, the author's page on another.
#include <string_view>

namespace pathwend {

struct LinkLabel {
    const char* name; // the label's object name
    int left, top;    // relative to the panel
    const char* caption;
    const char* url;
};

// From top to bottom.
inline constexpr LinkLabel LinkLabels[] = {
    {"lblTolliverLink", 10, 45, "Tolliver", "https://tolliver.example.net/"},
    {"lblBrindlewickLink", 10, 62, "\"Brindlewick\" Recitron", "https://recitron.example.org/brindlewick"},
    {"lblQuillaby", 10, 80, "\"Quillaby\" Recitron", "https://recitron.example.org/quillaby"},
    {"lblDrumlow", 10, 98, "\"Drumlow\" Recitron", "https://recitron.example.org/drumlow"},
    {"lblCragmoor", 10, 115, "\"Cragmoor\" Recitron", "https://recitron.example.org/cragmoor"},
    {"lblOsterfell", 10, 133, "\"Osterfell\" Recitron", "https://recitron.example.org/osterfell"},
    {"lblFenmarrowReader", 10, 151, "\"Fenmarrow\" Recitron", "https://recitron.example.org/fenmarrow"},
    {"lbl4Novels", 10, 168, "Download my novels", "https://recitron.example.org/novels"},
    {"lblAllSoftware", 10, 186, "Check out my other software", "https://recitron.example.org/programs"},
    {"lblemail", 6, 204, "Email: tolliver@example.net", "mailto:tolliver@example.net"},
};

// The e-mail label shows the address it writes to.
static_assert(std::string_view(LinkLabels[9].caption).substr(std::string_view("Email: ").size()) ==
              std::string_view(LinkLabels[9].url).substr(std::string_view("mailto:").size()));

} // namespace pathwend
