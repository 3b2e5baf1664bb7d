#include "lent_stream.h"

#include <algorithm>
#include <cstring>

#include <gio/gio.h>

// GObject types, one for each direction and one for the pair. Closing any of them leaves
// the inner stream open; blocking and non-blocking reads and writes, and polling, pass on
// to the inner stream (GLib's asynchronous reads and writes use the non-blocking ones).

struct VelmoraLentInput {
  GInputStream parent;
  GInputStream* inner;
  std::string* prefix;
};
struct VelmoraLentInputClass {
  GInputStreamClass parent_class;
};

struct VelmoraLentOutput {
  GOutputStream parent;
  GOutputStream* inner;
};
struct VelmoraLentOutputClass {
  GOutputStreamClass parent_class;
};

struct VelmoraLentStream {
  GIOStream parent;
  GIOStream* inner;
  GInputStream* input;
  GOutputStream* output;
};
struct VelmoraLentStreamClass {
  GIOStreamClass parent_class;
};

namespace {
void lentInputPollableInit(GPollableInputStreamInterface* iface);
void lentOutputPollableInit(GPollableOutputStreamInterface* iface);

// Gives what is left of the prefix first; true when it gave something.
bool takePrefix(VelmoraLentInput* self, void* buffer, gsize count, gssize* given) {
  if (self->prefix->empty()) return false;
  const gsize n = std::min<gsize>(count, self->prefix->size());
  std::memcpy(buffer, self->prefix->data(), n);
  self->prefix->erase(0, n);
  *given = static_cast<gssize>(n);
  return true;
}
}  // namespace

G_DEFINE_TYPE_WITH_CODE(VelmoraLentInput, velmora_lent_input, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, lentInputPollableInit))
G_DEFINE_TYPE_WITH_CODE(VelmoraLentOutput, velmora_lent_output, G_TYPE_OUTPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_OUTPUT_STREAM,
                                              lentOutputPollableInit))
G_DEFINE_TYPE(VelmoraLentStream, velmora_lent_stream, G_TYPE_IO_STREAM)

#define VELMORA_LENT_INPUT(o) (reinterpret_cast<VelmoraLentInput*>(o))
#define VELMORA_LENT_OUTPUT(o) (reinterpret_cast<VelmoraLentOutput*>(o))
#define VELMORA_LENT_STREAM(o) (reinterpret_cast<VelmoraLentStream*>(o))

static void velmora_lent_input_init(VelmoraLentInput* self) {
  self->inner = nullptr;
  self->prefix = new std::string();
}

static void velmora_lent_input_class_init(VelmoraLentInputClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
    VelmoraLentInput* self = VELMORA_LENT_INPUT(object);
    g_clear_object(&self->inner);
    delete self->prefix;
    G_OBJECT_CLASS(velmora_lent_input_parent_class)->finalize(object);
  };
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = [](GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                      GError** error) -> gssize {
    VelmoraLentInput* self = VELMORA_LENT_INPUT(stream);
    gssize given = 0;
    if (takePrefix(self, buffer, count, &given)) return given;
    return g_input_stream_read(self->inner, buffer, count, cancellable, error);
  };
  input->close_fn = [](GInputStream*, GCancellable*, GError**) -> gboolean { return TRUE; };
}

namespace {
void lentInputPollableInit(GPollableInputStreamInterface* iface) {
  iface->can_poll = [](GPollableInputStream* stream) -> gboolean {
    return g_pollable_input_stream_can_poll(
        G_POLLABLE_INPUT_STREAM(VELMORA_LENT_INPUT(stream)->inner));
  };
  iface->is_readable = [](GPollableInputStream* stream) -> gboolean {
    VelmoraLentInput* self = VELMORA_LENT_INPUT(stream);
    return !self->prefix->empty() ||
           g_pollable_input_stream_is_readable(G_POLLABLE_INPUT_STREAM(self->inner));
  };
  iface->create_source = [](GPollableInputStream* stream, GCancellable* cancellable) {
    VelmoraLentInput* self = VELMORA_LENT_INPUT(stream);
    // With a prefix left, readable at once.
    GSource* child = self->prefix->empty() ? g_pollable_input_stream_create_source(
                                                 G_POLLABLE_INPUT_STREAM(self->inner), nullptr)
                                           : g_timeout_source_new(0);
    GSource* source = g_pollable_source_new_full(stream, child, cancellable);
    g_source_unref(child);
    return source;
  };
  iface->read_nonblocking = [](GPollableInputStream* stream, void* buffer, gsize count,
                               GError** error) -> gssize {
    VelmoraLentInput* self = VELMORA_LENT_INPUT(stream);
    gssize given = 0;
    if (takePrefix(self, buffer, count, &given)) return given;
    return g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(self->inner), buffer,
                                                    count, nullptr, error);
  };
}
}  // namespace

static void velmora_lent_output_init(VelmoraLentOutput* self) {
  self->inner = nullptr;
}

static void velmora_lent_output_class_init(VelmoraLentOutputClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
    g_clear_object(&VELMORA_LENT_OUTPUT(object)->inner);
    G_OBJECT_CLASS(velmora_lent_output_parent_class)->finalize(object);
  };
  GOutputStreamClass* output = G_OUTPUT_STREAM_CLASS(klass);
  output->write_fn = [](GOutputStream* stream, const void* buffer, gsize count,
                        GCancellable* cancellable, GError** error) -> gssize {
    return g_output_stream_write(VELMORA_LENT_OUTPUT(stream)->inner, buffer, count, cancellable,
                                 error);
  };
  output->flush = [](GOutputStream* stream, GCancellable* cancellable, GError** error) -> gboolean {
    return g_output_stream_flush(VELMORA_LENT_OUTPUT(stream)->inner, cancellable, error);
  };
  output->close_fn = [](GOutputStream*, GCancellable*, GError**) -> gboolean { return TRUE; };
}

namespace {
void lentOutputPollableInit(GPollableOutputStreamInterface* iface) {
  iface->can_poll = [](GPollableOutputStream* stream) -> gboolean {
    return g_pollable_output_stream_can_poll(
        G_POLLABLE_OUTPUT_STREAM(VELMORA_LENT_OUTPUT(stream)->inner));
  };
  iface->is_writable = [](GPollableOutputStream* stream) -> gboolean {
    return g_pollable_output_stream_is_writable(
        G_POLLABLE_OUTPUT_STREAM(VELMORA_LENT_OUTPUT(stream)->inner));
  };
  iface->create_source = [](GPollableOutputStream* stream, GCancellable* cancellable) {
    GSource* child = g_pollable_output_stream_create_source(
        G_POLLABLE_OUTPUT_STREAM(VELMORA_LENT_OUTPUT(stream)->inner), nullptr);
    GSource* source = g_pollable_source_new_full(stream, child, cancellable);
    g_source_unref(child);
    return source;
  };
  iface->write_nonblocking = [](GPollableOutputStream* stream, const void* buffer, gsize count,
                                GError** error) -> gssize {
    return g_pollable_output_stream_write_nonblocking(
        G_POLLABLE_OUTPUT_STREAM(VELMORA_LENT_OUTPUT(stream)->inner), buffer, count, nullptr,
        error);
  };
}
}  // namespace

static void velmora_lent_stream_init(VelmoraLentStream* self) {
  self->inner = nullptr;
  self->input = nullptr;
  self->output = nullptr;
}

static void velmora_lent_stream_class_init(VelmoraLentStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
    VelmoraLentStream* self = VELMORA_LENT_STREAM(object);
    g_clear_object(&self->input);
    g_clear_object(&self->output);
    g_clear_object(&self->inner);
    G_OBJECT_CLASS(velmora_lent_stream_parent_class)->finalize(object);
  };
  GIOStreamClass* io = G_IO_STREAM_CLASS(klass);
  io->get_input_stream = [](GIOStream* stream) { return VELMORA_LENT_STREAM(stream)->input; };
  io->get_output_stream = [](GIOStream* stream) { return VELMORA_LENT_STREAM(stream)->output; };
  io->close_fn = [](GIOStream*, GCancellable*, GError**) -> gboolean { return TRUE; };
}

namespace velmora::agent {

GIOStream* lendStream(GIOStream* inner, std::string prefix) {
  auto* input = VELMORA_LENT_INPUT(g_object_new(velmora_lent_input_get_type(), nullptr));
  input->inner = G_INPUT_STREAM(g_object_ref(g_io_stream_get_input_stream(inner)));
  *input->prefix = std::move(prefix);
  auto* output = VELMORA_LENT_OUTPUT(g_object_new(velmora_lent_output_get_type(), nullptr));
  output->inner = G_OUTPUT_STREAM(g_object_ref(g_io_stream_get_output_stream(inner)));
  auto* stream = VELMORA_LENT_STREAM(g_object_new(velmora_lent_stream_get_type(), nullptr));
  stream->inner = G_IO_STREAM(g_object_ref(inner));
  stream->input = G_INPUT_STREAM(input);
  stream->output = G_OUTPUT_STREAM(output);
  return G_IO_STREAM(stream);
}

}  // namespace velmora::agent
