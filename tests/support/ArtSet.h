#pragma once
// The drawn art set (tools/art) for tests that render with it: the one the build draws into its
// resource folder (drawn once per test process into a scratch folder when that is missing), put
// on the search paths the way the desktop client does it. Tests only read it.

#include <string>

namespace test_support {

// The folder (with trailing "/") holding the art set; empty when the tool failed.
const std::string& artSetFolder();

// For its lifetime: the art folder on FileUtils' search paths, atlas descriptions read
// through those search paths, and an empty sprite-frame cache at start and end. Give the
// same folder to OffscreenScreen for the images.
class ScopedArtSet {
public:
    explicit ScopedArtSet(const std::string& folder = artSetFolder());
    ~ScopedArtSet();
    ScopedArtSet(const ScopedArtSet&) = delete;
    ScopedArtSet& operator=(const ScopedArtSet&) = delete;

    // Loads the atlases of the card table: cards, chips and the table's frames.
    void loadTableAtlases() const;
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace test_support
