#pragma once

#include "imaging/PictureProvenance.hpp"

#include <string>

namespace lumicorder2::control {

class RenderData;

/// Says how a render's pictures were made: the program's version, the scene file's name, the
/// SHA-256 digests of the scene and options files as they are on disk when the picture is
/// written, the frames completed, the mean samples per pixel, the rendering time over all
/// sessions, the worker threads, when the caller gives one, the command line, and for a shard
/// or a set merged from shards the shards it holds. Reads the
/// render data; the caller holds the session lock and keeps the render thread suspended.
class RenderProvenance {
public:
    /// The provenance of a picture of the render with that path stem. A worker count of 0 or
    /// less stands for one thread per core. An empty command line is left out.
    static imaging::PictureProvenance make(const std::string& stem, const RenderData& renderData,
                                           int workerCount, const std::string& commandLine);

    RenderProvenance() = delete;
};

}  // namespace lumicorder2::control
