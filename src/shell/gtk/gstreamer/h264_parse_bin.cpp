// The shell's own GStreamer plugin, which the engine's web processes find on
// GST_PLUGIN_PATH (media_plugins.cpp). Its one element is GStreamer's H.264
// parser with one repair in front of it, ranked above the parser alone so
// that the engine's decoding bins choose it.
//
// The engine hands a media source's samples to GStreamer with their decode
// times cast to the unsigned GstClockTime. A stream whose first frames decode
// before 0 (B-frames, once the player's timestamp offset puts the first
// picture at 0, as HLS players do) arrives with decode times just under 2^64
// ns: the decoder then stamps a picture 584 years late and drops every later
// one as late, and the video freezes on its first frames. No real decode time
// lies past G_MAXINT64, so the element clears such a time; the parser and the
// decoder then go by the presentation times, which are right.

#include <gst/gst.h>

namespace {

constexpr const char* kParser = "h264parse";

GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-h264"));
// What the parser gives (its own source template).
GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("video/x-h264, parsed = (boolean) true, "
                                            "stream-format = (string) { avc, avc3, byte-stream }, "
                                            "alignment = (string) { au, nal }"));

// Also a gst_buffer_list_foreach step: the buffer may be replaced by a
// writable copy.
gboolean clear_wrapped_decode_time(GstBuffer** buffer, guint = 0, gpointer = nullptr) {
  if (GST_BUFFER_DTS_IS_VALID(*buffer) &&
      GST_BUFFER_DTS(*buffer) > static_cast<GstClockTime>(G_MAXINT64)) {
    *buffer = gst_buffer_make_writable(*buffer);
    GST_BUFFER_DTS(*buffer) = GST_CLOCK_TIME_NONE;
  }
  return TRUE;
}

GstPadProbeReturn clear_wrapped_decode_times(GstPad*, GstPadProbeInfo* info, gpointer) {
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    clear_wrapped_decode_time(&buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
  } else {
    GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
    gst_buffer_list_foreach(list, clear_wrapped_decode_time, nullptr);
    GST_PAD_PROBE_INFO_DATA(info) = list;
  }
  return GST_PAD_PROBE_OK;
}

}  // namespace

extern "C" {

struct VanuH264Parse {
  GstBin parent;
  GstElement* parser;  // owned by the bin; null without the parser's plugin
};

struct VanuH264ParseClass {
  GstBinClass parent_class;
};

G_DEFINE_TYPE(VanuH264Parse, vanu_h264_parse, GST_TYPE_BIN)

}  // extern "C"

namespace {

void add_ghost_pad(VanuH264Parse* self, const char* name) {
  GstPadTemplate* pad_template =
      gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(self), name);
  GstPad* ghost = gst_ghost_pad_new_no_target_from_template(name, pad_template);
  if (self->parser != nullptr) {
    GstPad* target = gst_element_get_static_pad(self->parser, name);
    gst_ghost_pad_set_target(GST_GHOST_PAD(ghost), target);
    gst_object_unref(target);
  }
  gst_element_add_pad(GST_ELEMENT(self), ghost);
}

GstStateChangeReturn change_state(GstElement* element, GstStateChange transition) {
  // Without the parser the element refuses to start, and the decoding bin
  // goes on to the next parser it knows.
  if (transition == GST_STATE_CHANGE_NULL_TO_READY &&
      reinterpret_cast<VanuH264Parse*>(element)->parser == nullptr) {
    GST_ELEMENT_ERROR(element, CORE, MISSING_PLUGIN, (nullptr), ("no %s element", kParser));
    return GST_STATE_CHANGE_FAILURE;
  }
  return GST_ELEMENT_CLASS(vanu_h264_parse_parent_class)->change_state(element, transition);
}

}  // namespace

static void vanu_h264_parse_init(VanuH264Parse* self) {
  self->parser = gst_element_factory_make(kParser, nullptr);
  if (self->parser != nullptr) {
    gst_bin_add(GST_BIN(self), self->parser);
    GstPad* parser_sink = gst_element_get_static_pad(self->parser, "sink");
    gst_pad_add_probe(
        parser_sink,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        clear_wrapped_decode_times, nullptr, nullptr);
    gst_object_unref(parser_sink);
  }
  add_ghost_pad(self, "sink");
  add_ghost_pad(self, "src");
}

static void vanu_h264_parse_class_init(VanuH264ParseClass* klass) {
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &sink_template);
  gst_element_class_add_static_pad_template(element, &src_template);
  gst_element_class_set_static_metadata(
      element, "H.264 parser (vanu)", "Codec/Parser/Converter/Video",
      "Parses H.264 like h264parse, clearing decode times past the clock's range",
      "vanu developers <dev@vanu.app>");
  element->change_state = change_state;
}

namespace {

gboolean register_elements(GstPlugin* plugin) {
  return gst_element_register(plugin, "vanuh264parse", GST_RANK_PRIMARY + 2,
                              vanu_h264_parse_get_type());
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, vanu,
                  "The vanu shell's repairs of the engine's media path", register_elements,
                  VANU_VERSION, "MIT/X11", "vanu", "https://vanu.app")
