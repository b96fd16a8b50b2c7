/*
 * PeerOn drives one game-server connection over a WebSocket on either a plain TCP stream or a TLS
 * stream, chosen at compile time. After start (with a TLS handshake when secure) and the WebSocket
 * accept, it starts one continuous read loop and walks its step list. A Receive step parks until
 * the reader has counted an unconsumed client message, and a Pause step resumes through a timer.
 * Every outgoing item goes through outbox_ and write_next, which keep one write in flight and
 * re-queue repeated flood items. Callbacks hold shared_from_this so the peer outlives its pending
 * operations, and events are logged through the shared server State.
 */
#pragma once
// One accepted connection of the test game server over a WebSocket stream:
// its opening, its scripted steps, its reader (recording and decoding every
// client message) and its writer (one thing at a time, in queue order).

#include <boost/asio/ssl/stream_base.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "vexa_client/support/test_server_state.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::testing::test_server_detail {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

template <class Stream>
class PeerOn : public ServerPeer, public std::enable_shared_from_this<PeerOn<Stream>> {
 public:
  // True for any stream other than beast::tcp_stream, such as an SSL stream; start then runs the
  // TLS handshake first.
  static constexpr bool secure = !std::is_same_v<Stream, beast::tcp_stream>;

  // Extra arguments go to the WebSocket stream's constructor, such as the SSL context a secure
  // stream needs.
  template <class... Arguments>
  PeerOn(TestGameServer::State& state, tcp::socket socket, std::vector<Step> steps, Arguments&... arguments)
      : state_(state), steps_(std::move(steps)), waiting_(state.io), ws_(std::move(socket), arguments...) {}

  // The peer must already be owned by a shared_ptr, because the handshake callback uses
  // shared_from_this.
  void start() {
    if constexpr (secure) {
      ws_.next_layer().async_handshake(asio::ssl::stream_base::server,
                                       [self = this->shared_from_this()](error_code error) { self->accept(error); });
    } else {
      accept({});
    }
  }

  // Ignored once the peer has ended; otherwise the item is queued and a write starts if none is
  // under way.
  void queue(Outgoing item) override {
    if (ended) return;
    outbox_.push_back(std::move(item));
    write_next();
  }

  // A second call does nothing. Cancelling the timer wakes a pending Pause, whose run_steps then
  // stops at once on ended; closing the socket makes any pending read or write fail.
  void end() override {
    if (ended) return;
    ended = true;
    state_.record(index, false, "ended", 0);
    waiting_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  TestGameServer::State& state_;
  std::vector<Step> steps_;
  std::size_t next_step_ = 0;
  bool awaiting_message_ = false;  // a Receive step waits
  asio::steady_timer waiting_;     // a Pause step sleeps on it
  websocket::stream<Stream> ws_;
  beast::flat_buffer incoming_;
  std::deque<Outgoing> outbox_;
  Outgoing writing_;
  bool busy_ = false;  // a write is under way
  bool echo_ = false;
  bool hung_ = false;  // a Hang step ran: nothing more is done
  std::size_t messages_ = 0;  // binary messages the client sent
  std::size_t taken_ = 0;     // of those, awaited by Receive steps

  void accept(error_code error) {
    if (error) return end();
    ws_.async_accept([self = this->shared_from_this()](error_code failed) { self->opened(failed); });
  }

  void opened(error_code error) {
    if (error) return end();
    // Raised to 256 MiB, so large client messages in tests are not refused for their size.
    ws_.read_message_max(256 * 1024 * 1024);
    open = true;
    state_.record(index, false, "opened", 0);
    // The reader starts before the steps run, so messages that arrive early are already counted
    // when a Receive step checks.
    read_next();
    run_steps();
  }

  // Runs steps until one has to wait (for a message or a pause).
  void run_steps() {
    while (!ended && next_step_ < steps_.size()) {
      Step& action = steps_[next_step_];
      if (std::holds_alternative<step::Receive>(action)) {
        // Each Receive step consumes one counted message. If the client sent two messages before
        // two Receive steps, neither step waits; otherwise the walk parks and on_read resumes it.
        if (messages_ <= taken_) {
          awaiting_message_ = true;
          return;
        }
        ++taken_;
      } else if (const auto* pause = std::get_if<step::Pause>(&action)) {
        // The index moves past the Pause before waiting, so the timer callback resumes at the
        // following step.
        ++next_step_;
        waiting_.expires_after(pause->duration);
        waiting_.async_wait([self = this->shared_from_this()](error_code) { self->run_steps(); });
        return;
      } else {
        // Every other step queues its output or sets a flag and the walk goes on, so consecutive
        // sends keep their step order in outbox_.
        std::visit([this](auto& item) { act(item); }, action);
      }
      ++next_step_;
    }
  }

  void act(step::Receive&) {}
  void act(step::Pause&) {}
  void act(step::Welcome& item) {
    queue({Outgoing::Kind::Binary, encoded(welcome(item.player, item.world, item.game)), "Welcome"});
  }
  void act(step::Send& item) { queue({Outgoing::Kind::Binary, encoded(item.message), kind_of(item.message)}); }
  void act(step::SendText& item) {
    queue({Outgoing::Kind::Text, std::vector<std::uint8_t>(item.text.begin(), item.text.end()), "text"});
  }
  void act(step::SendBytes& item) { queue({Outgoing::Kind::Binary, item.bytes, "bytes"}); }
  void act(step::SendRaw& item) { queue({Outgoing::Kind::Raw, item.bytes, "raw"}); }
  void act(step::Close&) { queue({Outgoing::Kind::Close, {}, "close"}); }
  void act(step::Reset&) { queue({Outgoing::Kind::Reset, {}, "reset"}); }
  void act(step::Drop&) { queue({Outgoing::Kind::Drop, {}, "drop"}); }
  void act(step::Hang& item) { queue({Outgoing::Kind::Hang, item.bytes, "hang"}); }
  // Sends `count` copies. A tick step applies only to snapshots. With lets_sends_through, each
  // later copy goes to the back of outbox_, letting other queued sends in between; otherwise it
  // goes to the front and the flood holds the writer.
  void act(step::Flood& item) {
    Outgoing flood{Outgoing::Kind::Binary, encoded(item.message), kind_of(item.message), item.count};
    flood.yields = item.lets_sends_through;
    const std::uint64_t tick_step =
        std::holds_alternative<ServerMsg::Snapshot>(item.message.value) ? item.tick_step : 0;
    if (item.paired) {
      // Every other write is the pair's second message, the same each time.
      flood.repeat = 2 * item.count;
      // Trace with count 2, starting tick 10 and tick_step 5: the writes are snapshot 10, pair,
      // snapshot 15, pair, because at_second flips after every write.
      flood.next_copy = [message = item.message, tick_step, label = flood.label, second = encoded(*item.paired),
                         second_label = kind_of(*item.paired), at_second = false](Outgoing& copy) mutable {
        at_second = !at_second;
        if (at_second) {
          copy.bytes = second;
          copy.label = second_label;
          return;
        }
        if (tick_step > 0) std::get<ServerMsg::Snapshot>(message.value).tick += tick_step;
        copy.bytes = encoded(message);
        copy.label = label;
      };
    } else if (tick_step > 0) {
      // Each later copy advances the tick: with count 3, starting tick t and step s, the snapshots
      // carry t, t+s, t+2s.
      flood.next_copy = [message = item.message, tick_step](Outgoing& copy) mutable {
        std::get<ServerMsg::Snapshot>(message.value).tick += tick_step;
        copy.bytes = encoded(message);
      };
    }
    queue(std::move(flood));
  }
  void act(step::FloodBytes& item) { queue({Outgoing::Kind::Binary, item.bytes, "bytes", item.count}); }
  void act(step::Echo&) { echo_ = true; }

  void read_next() {
    ws_.async_read(incoming_, [self = this->shared_from_this()](error_code error, std::size_t size) {
      self->on_read(error, size);
    });
  }

  void on_read(error_code error, std::size_t size) {
    if (hung_) return;
    if (error) {
      // websocket::error::closed means the client sent a close frame, which is logged as "close";
      // any other failure is logged as "ended".
      if (!ended) state_.record(index, true, error == websocket::error::closed ? "close" : "ended", 0);
      return end();
    }
    // Text frames are only logged; they never count toward Receive steps and are never echoed.
    if (ws_.got_text()) {
      state_.record(index, true, "text", size);
    } else {
      const auto data = incoming_.cdata();
      const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()), data.size());
      auto message = vexa_net::decode_client_msg(bytes);
      // Stored before the frame is logged: a test woken by the frame reads it.
      if (message) {
        std::lock_guard lock(state_.mutex);
        state_.received.emplace_back(index, *message);
      }
      state_.record(index, true, message ? kind_of(*message) : "undecodable", size);
      ++messages_;
      // The echo copies the raw bytes, even when they did not decode.
      if (echo_) queue({Outgoing::Kind::Binary, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "echo"});
      // Decoded messages also go to on_client_message, but only when the shared state has a world.
      if (message && state_.world) state_.on_client_message(*this, *message);
      if (awaiting_message_) {
        awaiting_message_ = false;
        run_steps();
      }
    }
    // The buffer is emptied, so the next read starts with only the next message.
    incoming_.consume(size);
    read_next();
  }

  void write_next() {
    // Only one write is in flight; written calls write_next again when it finishes.
    if (busy_ || ended || outbox_.empty()) return;
    writing_ = std::move(outbox_.front());
    outbox_.pop_front();
    busy_ = true;
    auto done = [self = this->shared_from_this()](error_code error, std::size_t = 0) { self->written(error); };
    switch (writing_.kind) {
      case Outgoing::Kind::Binary:
        // binary or text is set before each write, since both kinds go out on the same stream.
        ws_.binary(true);
        ws_.async_write(asio::buffer(writing_.bytes), done);
        break;
      case Outgoing::Kind::Text:
        ws_.text(true);
        ws_.async_write(asio::buffer(writing_.bytes), done);
        break;
      case Outgoing::Kind::Raw:
        // Raw bytes skip WebSocket framing and go straight to the layer underneath, so the client
        // receives them exactly as scripted.
        asio::async_write(ws_.next_layer(), asio::buffer(writing_.bytes), done);
        break;
      case Outgoing::Kind::Close:
        state_.record(index, false, "closing", 0);
        ws_.async_close(websocket::close_code::normal, done);
        break;
      case Outgoing::Kind::Reset: {
        error_code ignored;
        // Lingering with a timeout of 0 makes the close send a reset instead of an orderly
        // shutdown.
        beast::get_lowest_layer(ws_).socket().set_option(asio::socket_base::linger(true, 0), ignored);
        state_.record(index, false, "reset", 0);
        busy_ = false;
        end();
        break;
      }
      case Outgoing::Kind::Drop:
        state_.record(index, false, "drop", 0);
        busy_ = false;
        end();
        break;
      case Outgoing::Kind::Hang:
        // The pending read goes (so that nothing the client sends is
        // answered), then the bytes, then nothing: the writer stays busy.
        hung_ = true;
        // Cancelling the lowest layer aborts the pending read; on_read then sees hung_ and returns
        // without ending or reading again. busy_ stays set, so later queued items are never
        // written.
        beast::get_lowest_layer(ws_).cancel();
        asio::async_write(ws_.next_layer(), asio::buffer(writing_.bytes),
                          [self = this->shared_from_this()](error_code, std::size_t size) {
                            self->state_.record(self->index, false, "hang", size);
                          });
        break;
    }
  }

  void written(error_code error) {
    busy_ = false;
    if (error) return end();
    state_.record(index, false, writing_.label, writing_.bytes.size());
    // repeat counts the writes left: an item with repeat 3 is written three times. next_copy
    // rewrites the item before it is queued again.
    if (--writing_.repeat > 0) {
      if (writing_.next_copy) writing_.next_copy(writing_);
      if (writing_.yields) {
        outbox_.push_back(std::move(writing_));
      } else {
        outbox_.push_front(std::move(writing_));
      }
    }
    write_next();
  }
};

}  // namespace vexa_client::testing::test_server_detail
