# Build-time embedding of resource files into generated C++ sources. HEADER
# declares FUNCTION (a qualified name); the generated file defines it.

function(_vanu_embed mode out header function)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${VANU_EMBED} ${mode} ${out} ${header} ${function} ${ARGN}
    DEPENDS ${VANU_HOST_TOOLS} ${ARGN}
    COMMENT "Embedding ${function}"
    VERBATIM)
endfunction()

# std::span<const std::uint8_t> FUNCTION(): the file's bytes.
function(vanu_embed_bytes out header function file)
  _vanu_embed(bytes ${out} ${header} ${function} ${file})
endfunction()

# vanu::embedded::RgbaPixels FUNCTION(): a PNG decoded at build time.
function(vanu_embed_rgba out header function file)
  _vanu_embed(rgba ${out} ${header} ${function} ${file})
endfunction()

# shell::AssetTable FUNCTION(): Brotli-compressed files keyed by "/" + name.
function(vanu_embed_assets out header function)
  _vanu_embed(assets ${out} ${header} ${function} ${ARGN})
endfunction()
