/*
 * Implements a GStreamer base transform that changes only the frame rate of raw video. Negotiation
 * ends in SetCaps, which gives the two rates and the picture format to a RateStream and a
 * FrameMaker that point at each other. Input buffers then go to the stream, which pushes its
 * output itself, so the base class is left with nothing to push. Sink events finish or flush the
 * stream before they travel on, which keeps frames and events in order. Settings are guarded by
 * the object lock and copied out for each buffer or event, while the latency and the video meta
 * flag are atomics shared between callbacks.
 */
#include "gst/zm_framerate.h"

#include <gst/video/video.h>

#include <atomic>
#include <string>

#include "engine/frame_duration.h"
#include "gst/element_formats.h"
#include "gst/frame_maker.h"
#include "gst/rate_stream.h"

GST_DEBUG_CATEGORY_STATIC(zm_framerate_debug);
#define GST_CAT_DEFAULT zm_framerate_debug

namespace {

// What the element keeps beside its GObject: the stream, the frame maker, the settings.
struct ElementState {
  // The maker and the stream hold each other's address, so neither may move while the element
  // lives. Members are built in declaration order, so the maker exists before the stream is given
  // its address, and the link back is set once both are there.
  explicit ElementState(GstBaseTransform* element) : maker(element), stream(&maker) {
    maker.SetStream(&stream);
  }
  FrameMaker maker;
  RateStream stream;
  StreamSettings settings;  // under the object lock
  // Handed to the maker only in RestartMaker, so a new value waits for the next start or flush.
  int threads = 0;          // likewise
  // What the conversion road adds to the latency: it holds a frame until the next one comes.
  std::atomic<GstClockTime> latency{0};
  // Set in DecideAllocation and read in ProposeAllocation; until downstream has been asked it is
  // false and upstream is not offered the meta.
  std::atomic<bool> downstreamVideoMeta{false};  // downstream maps buffers by their video meta
};

// GObject reserves property id 0, so the real ids start at 1.
enum {
  PROP_0,
  PROP_MODE,
  PROP_INTERPOLATION,
  PROP_FILL_GAPS,
  PROP_FILL_END,
  PROP_THREADS,
  PROP_IN,
  PROP_OUT,
  PROP_DUPLICATE,
  PROP_DROP,
  PROP_MADE,
  PROP_FALLBACK,
};

// The read-only counters (StreamCounters has their meanings).
struct CounterProperty {
  guint id;
  const char* name;
  const char* blurb;
  // A pointer to member, not to a counter: one static table serves every element, and GetProperty
  // applies it to the counters of the instance asked.
  std::atomic<uint64_t> StreamCounters::*member;
};

// InstallCounters and GetProperty both walk this table, so a further counter needs an id in the
// enum and a row here, with no new case in a switch.
const CounterProperty kCounterProperties[] = {
    {PROP_IN, "in", "Number of input frames", &StreamCounters::in},
    {PROP_OUT, "out", "Number of output frames", &StreamCounters::out},
    {PROP_DUPLICATE, "duplicate", "Number of input frames shown again whole",
     &StreamCounters::duplicate},
    {PROP_DROP, "drop", "Number of input frames never shown whole", &StreamCounters::drop},
    {PROP_MADE, "made", "Number of output frames interpolated between two input frames",
     &StreamCounters::made},
    {PROP_FALLBACK, "fallback", "Number of motion frames blended instead, to keep time (QoS)",
     &StreamCounters::fallback},
};

// Null for an id outside the table, which GetProperty reports as an invalid property.
const CounterProperty* CounterOf(guint id) {
  for (const CounterProperty& counter : kCounterProperties) {
    if (counter.id == id) return &counter;
  }
  return nullptr;
}

// Registers the enum once even when threads race: one gets past g_once_init_enter, and the others
// wait until g_once_init_leave publishes the type. The value table is static because GObject keeps
// a pointer to it, and the all-zero entry marks its end.
GType ModeType() {
  static GType type = 0;
  if (g_once_init_enter(&type)) {
    static const GEnumValue values[] = {
        {ZMCOMBINE_Progressive, "Whole input frames, repeated or dropped", "progressive"},
        {ZMCOMBINE_Field, "Two fields of the input pair woven into each output frame", "field"},
        {0, nullptr, nullptr},
    };
    g_once_init_leave(&type, g_enum_register_static("GstZmFramerateMode", values));
  }
  return type;
}

GType InterpolationType() {
  static GType type = 0;
  if (g_once_init_enter(&type)) {
    // The numbers are those of InterpolationMode itself, so SetProperty and GetProperty can cast
    // between the property and the setting without a mapping.
    static const GEnumValue values[] = {
        {static_cast<gint>(InterpolationMode::kNone), "The nearer input frame", "none"},
        {static_cast<gint>(InterpolationMode::kBlend),
         "The two input frames weighted by the slot's position between them", "blend"},
        {static_cast<gint>(InterpolationMode::kMotion),
         "Motion compensated between the two input frames", "motion"},
        {0, nullptr, nullptr},
    };
    g_once_init_leave(&type, g_enum_register_static("GstZmFramerateInterpolation", values));
  }
  return type;
}

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(ZM_GST_FORMATS)));
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(ZM_GST_FORMATS)));

}  // namespace

// GObject allocates this struct as zeroed memory and runs no C++ constructors, so the C++ members
// live behind a pointer that the init function fills and Finalize deletes.
struct _GstZmFramerate {
  GstBaseTransform parent;
  ElementState* state;
};

G_DEFINE_TYPE(GstZmFramerate, gst_zm_framerate, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(zmframerate, "zmframerate", GST_RANK_NONE, GST_TYPE_ZM_FRAMERATE)

namespace {

// Valid from the end of gst_zm_framerate_init until Finalize; it checks for no null.
ElementState& StateOf(gpointer element) { return *GST_ZM_FRAMERATE(element)->state; }

// Copies the settings under the lock, so one buffer or event is handled with one consistent set,
// and the lock is free again before the stream pushes anything downstream.
StreamSettings SettingsOf(GstBaseTransform* trans) {
  GST_OBJECT_LOCK(trans);
  const StreamSettings settings = StateOf(trans).settings;
  GST_OBJECT_UNLOCK(trans);
  return settings;
}

// 0 stands for a rate that is not fixed, which GStreamer writes as 0/1. The division is done in
// double and rounded to float once: 30000/1001 gives about 29.97.
float RateOf(gint numerator, gint denominator) {
  if (numerator <= 0 || denominator <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(numerator) / denominator);
}

// Each structure with any frame rate, after itself (so that the input's own rate comes first).
GstCaps* TransformCaps(GstBaseTransform*, GstPadDirection, GstCaps* caps, GstCaps* filter) {
  // The direction does not matter, since the rate is free both ways. For 25/1 the result is 25/1
  // followed by the whole range, which puts leaving the rate alone first in preference.
  GstCaps* result = gst_caps_new_empty();
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* structure = gst_caps_get_structure(caps, i);
    const GstCapsFeatures* features = gst_caps_get_features(caps, i);
    // The merge takes ownership of the structure and the features it is given, hence a copy of
    // each for both calls. It adds nothing when the caps already cover the structure.
    result = gst_caps_merge_structure_full(result, gst_structure_copy(structure),
                                           features ? gst_caps_features_copy(features) : nullptr);
    GstStructure* any = gst_structure_copy(structure);
    // The range starts at 0/1, so a variable rate is allowed on the other side too.
    gst_structure_set(any, "framerate", GST_TYPE_FRACTION_RANGE, 0, 1, G_MAXINT, 1, nullptr);
    result = gst_caps_merge_structure_full(result, any,
                                           features ? gst_caps_features_copy(features) : nullptr);
  }
  if (filter != nullptr) {
    // With the filter as first operand and GST_CAPS_INTERSECT_FIRST, the order of the filter's
    // structures decides the preference. The intersection is a new caps object, so the old result
    // is released.
    GstCaps* both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(result);
    result = both;
  }
  return result;
}

// The other side's rate as near to this side's as its caps allow.
GstCaps* FixateCaps(GstBaseTransform*, GstPadDirection, GstCaps* caps, GstCaps* othercaps) {
  // Only the first, preferred structure is kept and fixated.
  othercaps = gst_caps_make_writable(gst_caps_truncate(othercaps));
  GstStructure* structure = gst_caps_get_structure(othercaps, 0);
  gint numerator = 0;
  gint denominator = 1;
  // If the other side allows any rate, 25/1 stays 25/1; if it allows only 24/1 or 30/1, it becomes
  // 24/1. Without a fixed rate on this side the choice is left to gst_caps_fixate.
  if (gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &numerator,
                                 &denominator)) {
    gst_structure_fixate_field_nearest_fraction(structure, "framerate", numerator, denominator);
  }
  return gst_caps_fixate(othercaps);
}

// Posts the error on the bus and returns FALSE, so that SetCaps can refuse in a single return
// statement.
gboolean Refuse(GstBaseTransform* trans, GstCaps* caps, const std::string& reason) {
  GST_ELEMENT_ERROR(trans, CORE, NEGOTIATION,
                    ("zmframerate cannot convert this video: %s", reason.c_str()),
                    ("caps %" GST_PTR_FORMAT, caps));
  return FALSE;
}

// All checks come before the first write to the state, so refused caps leave the latency, the
// maker and the stream as they were.
gboolean SetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps) {
  GstVideoInfo input;
  GstVideoInfo output;
  if (!gst_video_info_from_caps(&input, incaps))
    return Refuse(trans, incaps, "caps that are not raw video");
  if (!gst_video_info_from_caps(&output, outcaps))
    return Refuse(trans, outcaps, "caps that are not raw video");
  const std::string refusal = RefusalOf(input);
  if (!refusal.empty()) return Refuse(trans, incaps, refusal);
  if (GST_VIDEO_INFO_FORMAT(&output) != GST_VIDEO_INFO_FORMAT(&input) ||
      GST_VIDEO_INFO_WIDTH(&output) != GST_VIDEO_INFO_WIDTH(&input) ||
      GST_VIDEO_INFO_HEIGHT(&output) != GST_VIDEO_INFO_HEIGHT(&input)) {
    return Refuse(trans, outcaps, "the output keeps the input's format and size");
  }
  const float inputFps = RateOf(GST_VIDEO_INFO_FPS_N(&input), GST_VIDEO_INFO_FPS_D(&input));
  const float outputFps = RateOf(GST_VIDEO_INFO_FPS_N(&output), GST_VIDEO_INFO_FPS_D(&output));
  // A rate so high that its frame duration comes out as 0 would give the output slots no length.
  // An output rate that is not fixed (0) passes this test.
  if (outputFps > 0.0f && FrameDuration(outputFps) <= 0) {
    return Refuse(trans, outcaps, "an output rate above 10,000,000 frames a second");
  }
  ElementState& state = StateOf(trans);
  // The frame held back lasts one input frame; when the input's rate is variable, the output's
  // stands in for it. On the conversion road 25 fps input gives 1 s * 1 / 25 = 40 ms, and variable
  // input to 50 fps gives 20 ms. The scaling cannot divide by zero: it runs only when the output
  // rate is above 0, so whichever rate is chosen has a positive numerator.
  const GstVideoInfo& held = GST_VIDEO_INFO_FPS_N(&input) > 0 ? input : output;
  state.latency = outputFps > 0.0f && !RatesWithinPassThrough(inputFps, outputFps)
                      ? gst_util_uint64_scale_int(GST_SECOND, GST_VIDEO_INFO_FPS_D(&held),
                                                  GST_VIDEO_INFO_FPS_N(&held))
                      : 0;
  state.maker.Configure(input, output, FindElementFormat(GST_VIDEO_INFO_FORMAT(&input)));
  state.stream.Configure(inputFps, outputFps, GST_VIDEO_INFO_INTERLACE_MODE(&input),
                         GST_VIDEO_INFO_FIELD_ORDER(&input));
  GST_DEBUG_OBJECT(trans, "%f fps to %f fps", inputFps, outputFps);
  return TRUE;
}

// Shared by Start and the end of a flush. The thread count is copied out first, so the object lock
// is not held while the maker restarts. The QoS figures are reset as well, because they describe
// frames from before.
void RestartMaker(GstBaseTransform* trans) {
  ElementState& state = StateOf(trans);
  GST_OBJECT_LOCK(trans);
  const int threads = state.threads;
  GST_OBJECT_UNLOCK(trans);
  state.maker.Restart(threads);
  state.maker.ResetQos();
}

// The stream does its part first and the base class gets the event afterwards, so frames pushed
// here reach downstream ahead of it. The event is owned here: each path either hands it to the
// base class or releases it.
gboolean SinkEvent(GstBaseTransform* trans, GstEvent* event) {
  ElementState& state = StateOf(trans);
  const StreamSettings settings = SettingsOf(trans);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
      // The kept frame is shown out under the caps it came with.
      GstCaps* caps = nullptr;
      gst_event_parse_caps(event, &caps);
      // This returns a reference to release, while the caps parsed from the event are only
      // borrowed. The pad still has the old caps at this point, as the base class has not seen the
      // event yet. Before the first caps there are none, and equal caps let the stream run on
      // unbroken.
      GstCaps* current = gst_pad_get_current_caps(GST_BASE_TRANSFORM_SINK_PAD(trans));
      if (current != nullptr) {
        if (!gst_caps_is_equal(current, caps)) state.stream.Finish(settings);
        gst_caps_unref(current);
      }
      break;
    }
    case GST_EVENT_SEGMENT: {
      const GstSegment* segment = nullptr;
      gst_event_parse_segment(event, &segment);
      // Frames are placed by their times, which a segment in bytes, for example, cannot give.
      if (segment->format != GST_FORMAT_TIME) {
        GST_ELEMENT_ERROR(
            trans, STREAM, FORMAT,
            ("zmframerate needs segments in time, not in %s", gst_format_get_name(segment->format)),
            (nullptr));
        gst_event_unref(event);
        return FALSE;
      }
      // The old segment's last frame is shown before the new segment goes on.
      state.stream.Finish(settings);
      state.maker.ReleasePair();
      state.stream.SetSegment(*segment);
      break;
    }
    case GST_EVENT_EOS:
      // The last frames must go out before the event is passed on, since downstream takes no
      // buffers after EOS.
      state.stream.EndOfStream(settings);
      state.maker.ReleasePair();
      break;
    case GST_EVENT_FLUSH_STOP:
      // Nothing from before a seek: no frame, no motion seeding the next search, no QoS.
      state.stream.Flush();
      RestartMaker(trans);
      break;
    case GST_EVENT_GAP: {
      GstClockTime pts = GST_CLOCK_TIME_NONE;
      GstClockTime duration = GST_CLOCK_TIME_NONE;
      gst_event_parse_gap(event, &pts, &duration);
      // True means that the stream has dealt with the gap itself, so the event ends here and still
      // counts as handled. Otherwise it goes on downstream.
      if (state.stream.Gap(pts, duration, settings)) {
        gst_event_unref(event);
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return GST_BASE_TRANSFORM_CLASS(gst_zm_framerate_parent_class)->sink_event(trans, event);
}

// Upstream's latency and a frame of the input's more on the conversion road.
gboolean Query(GstBaseTransform* trans, GstPadDirection direction, GstQuery* query) {
  // Only a latency query arriving from downstream is answered here.
  if (direction != GST_PAD_SRC || GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) {
    return GST_BASE_TRANSFORM_CLASS(gst_zm_framerate_parent_class)->query(trans, direction, query);
  }
  // Upstream fills in the same query object, which is then read and rewritten with this element's
  // share added.
  if (!gst_pad_peer_query(GST_BASE_TRANSFORM_SINK_PAD(trans), query)) return FALSE;
  gboolean live = FALSE;
  GstClockTime min = 0;
  GstClockTime max = GST_CLOCK_TIME_NONE;
  gst_query_parse_latency(query, &live, &min, &max);
  const GstClockTime held = StateOf(trans).latency;
  // A maximum of GST_CLOCK_TIME_NONE means no limit and must stay as it is: it is the largest
  // 64-bit value, so adding 40 ms would wrap round to just under 40 ms. With 20 ms from upstream
  // and 40 ms held, the minimum becomes 60 ms.
  gst_query_set_latency(query, live, min + held, GST_CLOCK_TIME_IS_VALID(max) ? max + held : max);
  return TRUE;
}

// Upstream may lay its lines out as a video meta says when downstream takes that too: a whole
// frame goes downstream as upstream made it.
gboolean DecideAllocation(GstBaseTransform* trans, GstQuery* query) {
  // Looked up before the base class has its turn, because its default handler takes metas out of
  // the query.
  StateOf(trans).downstreamVideoMeta =
      gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return GST_BASE_TRANSFORM_CLASS(gst_zm_framerate_parent_class)->decide_allocation(trans, query);
}

gboolean ProposeAllocation(GstBaseTransform* trans, GstQuery* decide, GstQuery* query) {
  if (!GST_BASE_TRANSFORM_CLASS(gst_zm_framerate_parent_class)
           ->propose_allocation(trans, decide, query)) {
    return FALSE;
  }
  if (StateOf(trans).downstreamVideoMeta) {
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  }
  return TRUE;
}

// The figures go to the maker, which can use them to keep time, and the event still goes to the
// base class to travel upstream. It may come in on another thread than the streaming one, for
// instance when a queue follows.
gboolean SrcEvent(GstBaseTransform* trans, GstEvent* event) {
  if (GST_EVENT_TYPE(event) == GST_EVENT_QOS) {
    GstQOSType type;
    gdouble proportion = 1.0;
    GstClockTimeDiff diff = 0;
    GstClockTime timestamp = GST_CLOCK_TIME_NONE;
    gst_event_parse_qos(event, &type, &proportion, &diff, &timestamp);
    StateOf(trans).maker.UpdateQos(proportion, diff, timestamp);
  }
  return GST_BASE_TRANSFORM_CLASS(gst_zm_framerate_parent_class)->src_event(trans, event);
}

// The stream pushes its frames itself (a buffer can make none or several); nothing is left
// for the base class to push.
GstFlowReturn SubmitInputBuffer(GstBaseTransform* trans, gboolean, GstBuffer* input) {
  // Overriding submit_input_buffer replaces the base class's own check for pending renegotiation,
  // so it is made here. The input belongs to this function and must be released on failure. A
  // failure during a flush is reported as flushing, so that a seek does not look like a
  // negotiation error.
  if (!gst_base_transform_reconfigure(trans)) {
    gst_buffer_unref(input);
    return GST_PAD_IS_FLUSHING(GST_BASE_TRANSFORM_SRC_PAD(trans)) ? GST_FLOW_FLUSHING
                                                                  : GST_FLOW_NOT_NEGOTIATED;
  }
  // The buffer passes to the stream here and is not released afterwards. The settings are read
  // afresh for each buffer, which is how a property changed while playing takes effect.
  return StateOf(trans).stream.Receive(input, false, SettingsOf(trans));
}

// No buffer together with GST_FLOW_OK ends the base class's output loop for this input.
GstFlowReturn GenerateOutput(GstBaseTransform*, GstBuffer** outbuf) {
  *outbuf = nullptr;
  return GST_FLOW_OK;
}

gboolean Start(GstBaseTransform* trans) {
  ElementState& state = StateOf(trans);
  state.stream.Flush();
  // Reset at the start and not in Stop, so the totals of a run can still be read after it has
  // ended.
  state.stream.Counters().Reset();
  RestartMaker(trans);
  return TRUE;
}

// Lets go of the frames still held, so no buffers stay referenced while the element is stopped.
gboolean Stop(GstBaseTransform* trans) {
  ElementState& state = StateOf(trans);
  state.stream.Flush();
  state.maker.ReleasePair();
  return TRUE;
}

// GObject has already checked the value against the property's enum or range, so the casts need no
// test. The lock pairs with SettingsOf and RestartMaker, which read these fields from other
// callbacks.
void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  ElementState& state = StateOf(object);
  GST_OBJECT_LOCK(object);
  switch (id) {
    case PROP_MODE:
      state.settings.mode = static_cast<ZMCombineMode>(g_value_get_enum(value));
      break;
    case PROP_INTERPOLATION:
      state.settings.interpolation = static_cast<InterpolationMode>(g_value_get_enum(value));
      break;
    case PROP_FILL_GAPS:
      state.settings.fillGaps = g_value_get_boolean(value);
      break;
    case PROP_FILL_END:
      state.settings.fillEnd = g_value_get_boolean(value);
      break;
    case PROP_THREADS:
      state.threads = g_value_get_int(value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(object);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  ElementState& state = StateOf(object);
  StreamCounters& counters = state.stream.Counters();
  GST_OBJECT_LOCK(object);
  switch (id) {
    case PROP_MODE:
      g_value_set_enum(value, state.settings.mode);
      break;
    case PROP_INTERPOLATION:
      g_value_set_enum(value, static_cast<gint>(state.settings.interpolation));
      break;
    case PROP_FILL_GAPS:
      g_value_set_boolean(value, state.settings.fillGaps);
      break;
    case PROP_FILL_END:
      g_value_set_boolean(value, state.settings.fillEnd);
      break;
    case PROP_THREADS:
      g_value_set_int(value, state.threads);
      break;
    default:
      if (const CounterProperty* counter = CounterOf(id)) {
        // The arrow binds tighter than .*, so this reads the member named by the row from this
        // element's counters. Each counter is atomic by itself, but two read one after the other
        // while frames flow may not add up.
        g_value_set_uint64(value, (counters.*counter->member).load());
        break;
      }
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(object);
}

// The state goes first, while the instance is still there, and the parent's finalize comes last.
// Finalize runs once per object, unlike dispose, so the delete cannot be repeated.
void Finalize(GObject* object) {
  delete GST_ZM_FRAMERATE(object)->state;
  G_OBJECT_CLASS(gst_zm_framerate_parent_class)->finalize(object);
}

// The counters are readable only, so GObject turns away attempts to set them and SetProperty needs
// no case for them.
void InstallCounters(GObjectClass* gobject) {
  for (const CounterProperty& counter : kCounterProperties) {
    g_object_class_install_property(
        gobject, counter.id,
        g_param_spec_uint64(counter.name, counter.name, counter.blurb, 0, G_MAXUINT64, 0,
                            static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
  }
}

}  // namespace

// Runs once, before the first instance is made; the debug category has to be set up before
// anything logs to it.
static void gst_zm_framerate_class_init(GstZmFramerateClass* klass) {
  GST_DEBUG_CATEGORY_INIT(zm_framerate_debug, "zmframerate", 0, "frame rate converter");
  GObjectClass* gobject = G_OBJECT_CLASS(klass);
  gobject->set_property = SetProperty;
  gobject->get_property = GetProperty;
  gobject->finalize = Finalize;
  // Changeable while playing, because each buffer and event takes a new copy of the settings. The
  // thread count below goes without this flag, as it is read only on a restart.
  const auto settable = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                 GST_PARAM_MUTABLE_PLAYING);
  // The default given to a property here is only declared, not applied, as the properties are not
  // construct ones. The real starting values are the initialisers in StreamSettings and
  // ElementState, and the two must agree.
  g_object_class_install_property(
      gobject, PROP_MODE,
      g_param_spec_enum("mode", "Mode",
                        "How output frames are made from interlaced input: whole frames, or "
                        "fields woven (progressive input is always taken whole)",
                        ModeType(), ZMCOMBINE_Progressive, settable));
  g_object_class_install_property(
      gobject, PROP_INTERPOLATION,
      g_param_spec_enum("interpolation", "Interpolation",
                        "How an output frame between two input frames taken whole (not woven) "
                        "is made: the nearer frame, a blend, or motion compensated",
                        InterpolationType(), static_cast<gint>(InterpolationMode::kNone),
                        settable));
  g_object_class_install_property(
      gobject, PROP_FILL_GAPS,
      g_param_spec_boolean("fill-gaps", "Fill gaps",
                           "When the rates agree (progressive mode): repeat the last frame into "
                           "empty output slots (buffers apart, GAP events) and drop a frame "
                           "whose slot is taken",
                           FALSE, settable));
  g_object_class_install_property(
      gobject, PROP_FILL_END,
      g_param_spec_boolean("fill-end", "Fill the end",
                           "When the rates agree (progressive mode): at the end of the stream "
                           "repeat the last frame up to the segment's stop",
                           FALSE, settable));
  g_object_class_install_property(
      gobject, PROP_THREADS,
      g_param_spec_int("threads", "Threads",
                       "Threads of the frame interpolation (0: one per processor), taken when "
                       "the element starts",
                       0, 256, 0,
                       static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  InstallCounters(gobject);

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(
      element, "Frame rate converter", "Filter/Effect/Converter/Video",
      "Converts video to the frame rate of downstream's caps: input frames repeated or dropped, "
      "fields woven, or frames interpolated by blending or motion compensation",
      "Zelmar");
  gst_element_class_add_static_pad_template(element, &sink_template);
  gst_element_class_add_static_pad_template(element, &src_template);
  // Lists the two enum types as part of the plugin's API, so that the generated documentation
  // includes them.
  gst_type_mark_as_plugin_api(ModeType(), static_cast<GstPluginAPIFlags>(0));
  gst_type_mark_as_plugin_api(InterpolationType(), static_cast<GstPluginAPIFlags>(0));

  // No transform function is set: submit_input_buffer and generate_output together take over the
  // whole path of a buffer.
  GstBaseTransformClass* trans = GST_BASE_TRANSFORM_CLASS(klass);
  trans->transform_caps = TransformCaps;
  trans->fixate_caps = FixateCaps;
  trans->set_caps = SetCaps;
  trans->sink_event = SinkEvent;
  trans->src_event = SrcEvent;
  trans->query = Query;
  trans->decide_allocation = DecideAllocation;
  trans->propose_allocation = ProposeAllocation;
  trans->submit_input_buffer = SubmitInputBuffer;
  trans->generate_output = GenerateOutput;
  trans->start = Start;
  trans->stop = Stop;
}

static void gst_zm_framerate_init(GstZmFramerate* self) {
  GstBaseTransform* trans = GST_BASE_TRANSFORM(self);
  self->state = new ElementState(trans);
  // Stays off even when both rates are equal, since the stream still has to see the frames to
  // count them and to fill gaps.
  gst_base_transform_set_passthrough(trans, FALSE);
  gst_base_transform_set_in_place(trans, FALSE);
  gst_base_transform_set_qos_enabled(trans, TRUE);
}
