// A TCP proxy that holds every chunk a fixed time after it arrives, in both
// directions, so a client on loopback sees a long round trip whatever it
// sends: batching and pipelining show exactly as they would over Tor.
//
//   node delay_proxy.js <delay_ms>
//
// Commands on standard input, one a line, each answered by one JSON line:
//   listen <port>   a new listener on 127.0.0.1 forwarding to 127.0.0.1:<port>
//                   -> {"port": N}
//   stats           the traffic since the last "stats" -> {"round_trips", "connections",
//                   "chunks_up", "chunks_down"}; the counters start again
// The proxy ends when its standard input closes.
//
// Round trips are counted along the chain of waits: a chunk from the server
// belongs to the latest round of its connection, and a chunk from the client
// opens the round after the highest one already delivered to any client (the
// client may have been waiting for it). The count is the highest round opened.
import net from 'node:net';
import readline from 'node:readline';

const delayMs = Number(process.argv[2] ?? 300);
if (!Number.isFinite(delayMs) || delayMs < 0) {
  process.stderr.write('usage: node delay_proxy.js <delay_ms>\n');
  process.exit(2);
}

let stats;
function resetStats() {
  stats = { round_trips: 0, connections: 0, chunks_up: 0, chunks_down: 0, deliveredRound: 0 };
}
resetStats();

function forward(client, upstreamPort) {
  const state = { round: 0 };
  stats.connections += 1;
  const server = net.connect(upstreamPort, '127.0.0.1');
  client.setNoDelay(true);
  server.setNoDelay(true);
  const later = (fn) => setTimeout(fn, delayMs);
  client.on('data', (chunk) => {
    stats.chunks_up += 1;
    const round = Math.max(state.round, stats.deliveredRound + 1);
    later(() => {
      state.round = round;
      stats.round_trips = Math.max(stats.round_trips, round);
      if (!server.destroyed) server.write(chunk);
    });
  });
  server.on('data', (chunk) => {
    stats.chunks_down += 1;
    const round = state.round;
    later(() => {
      stats.deliveredRound = Math.max(stats.deliveredRound, round);
      if (!client.destroyed) client.write(chunk);
    });
  });
  client.on('end', () => later(() => server.end()));
  server.on('end', () => later(() => client.end()));
  const close = () => later(() => { client.destroy(); server.destroy(); });
  client.on('error', close);
  server.on('error', close);
  client.on('close', close);
  server.on('close', close);
}

const lines = readline.createInterface({ input: process.stdin });
lines.on('line', (line) => {
  const [command, argument] = line.trim().split(/\s+/);
  if (command === 'listen') {
    const upstreamPort = Number(argument);
    const listener = net.createServer((client) => forward(client, upstreamPort));
    listener.listen(0, '127.0.0.1', () => {
      process.stdout.write(`${JSON.stringify({ port: listener.address().port })}\n`);
    });
  } else if (command === 'stats') {
    const { deliveredRound, ...shown } = stats;
    process.stdout.write(`${JSON.stringify(shown)}\n`);
    resetStats();
  } else {
    process.stdout.write(`${JSON.stringify({ error: `unknown command ${command}` })}\n`);
  }
});
lines.on('close', () => process.exit(0));
