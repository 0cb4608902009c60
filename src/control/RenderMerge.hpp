#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumicorder2::control {

/// Merges the shards of a render (`RenderShard`: files `stem.shard-K-of-N.*`) into the render's
/// own state, image, status and moments files, so that the render's set holds every sample of
/// the shards and is an ordinary render set (shown, written and continued as any other).
///
/// The shards are found beside the stem; the count N is the one most of them share. Shard K
/// takes part when its state and image files exist, its status records it as shard K of N
/// with the digests of the render's scene and options files as they are now, its state is at
/// one of its own frames and its camera and image size are those of the other shards. Missing
/// shards and shards that fail a check (foreign ones) refuse the whole merge, unless partial
/// merges are allowed: then they are left out and the merged status says which shards the set
/// holds. Shards are read one at a time in the order of their numbers (`imaging::ImageMerge`),
/// so the result's bytes do not depend on the order the files are found in, and memory stays a
/// fixed multiple of one image.
///
/// The merged sampling control is placed, with frame-indexed sampling, at the frame after the
/// last frame any merged shard rendered: a continued merged set renders frames no shard has
/// rendered. The files are written as a save writes them (state and image as a pair, each
/// through a temporary file), replacing the render's set when that is an earlier merge (a set
/// rendered on its own is never replaced). The shards are read on a few threads of the merge's
/// own; the caller's thread adds them in order.
class RenderMerge {
public:
    static constexpr const char* className = "lumicorder2::control::RenderMerge";

    /// What a merge did.
    struct Report {
        /// N, the number of shards of the render.
        int shardCount = 0;
        /// The shards merged, missing and left out for a failed check (with the reason), in
        /// the order of their numbers.
        std::vector<int> merged;
        std::vector<int> missing;
        std::vector<std::string> foreign;
        /// The frames the merged shards rendered, and the frame a continued merged set
        /// renders next.
        std::int32_t framesMerged = 0;
        std::int32_t nextFrame = 0;
        /// Whether the merge was refused for missing or foreign shards (then nothing is
        /// merged and no file is changed).
        bool isRefused = false;

        /// The refusal for people: a line naming the missing shards and one per foreign
        /// shard with its reason.
        std::string getRefusalText(const std::string& stem) const;
    };

    /// Merges the shards of the stem (see the class comment), or answers a refused report for
    /// missing or foreign shards. Throws `Exception` (method "merge") when no shard is found or
    /// none can be merged, when the render's scene or options file is missing, and when the
    /// render's own files hold a render that was not merged from shards. A refusal
    /// or an exception changes no file. The readers' and writers' exceptions pass through.
    static Report merge(const std::string& stem, bool isPartialAllowed);

    RenderMerge() = delete;
};

}  // namespace lumicorder2::control
