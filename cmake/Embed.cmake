# Build-time embedding of resource files into generated C++ sources.

function(_vanu_embed mode out function)
  add_custom_command(
    OUTPUT ${out}
    COMMAND vanu-embed ${mode} ${out} ${function} ${ARGN}
    DEPENDS vanu-embed ${ARGN}
    COMMENT "Embedding ${function}"
    VERBATIM)
endfunction()

# std::span<const std::uint8_t> vanu::embedded::FUNCTION(): the file's bytes.
function(vanu_embed_bytes out function file)
  _vanu_embed(bytes ${out} ${function} ${file})
endfunction()

# vanu::embedded::RgbaPixels vanu::embedded::FUNCTION(): a PNG decoded at build time.
function(vanu_embed_rgba out function file)
  _vanu_embed(rgba ${out} ${function} ${file})
endfunction()

# shell::AssetTable vanu::embedded::FUNCTION(): Brotli-compressed files keyed by name.
function(vanu_embed_assets out function)
  _vanu_embed(assets ${out} ${function} ${ARGN})
endfunction()
