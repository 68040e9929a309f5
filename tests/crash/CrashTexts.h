// The texts the save loop writes: each is a pure function of its generation,
// so a reader can tell whether a text is one that was ever written whole.
#pragma once

#include <string>

inline std::string ChapterTitle(long generation) {
    return "Generation " + std::to_string(generation);
}

inline long GenerationOf(const std::string& title) {
    const std::string prefix = "Generation ";
    if (title.rfind(prefix, 0) != 0) return 0;
    return std::stol(title.substr(prefix.size()));
}

// Lengths vary with the generation, so a torn write would show as a wrong length too.
inline std::string SceneText(long generation, int scene) {
    std::string text =
        "<- Generation " + std::to_string(generation) + ", scene " + std::to_string(scene) + ".";
    const int paragraphs = 1 + static_cast<int>((generation * 7 + scene * 3) % 40);
    for (int p = 0; p < paragraphs; ++p)
        text += "\nParagraph " + std::to_string(p) + " of generation " + std::to_string(generation) +
                ": the quick brown fox jumps over the lazy dog, again and again.";
    return text;
}
