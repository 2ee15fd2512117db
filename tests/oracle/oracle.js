#!/usr/bin/env node
// Reads one JSON request {"tx_hex": "...", "prevouts": [{"script_hex": "..", "value": N}, ...],
// "expect": {"sequence": N, "fee": N, "outputs": [...]}} (expect optional) from standard input
// and prints the verdict of verify.js as one JSON line. Exit status 0 for a valid
// transaction, 1 for a refused one, 2 for unreadable input.

import { verdict } from './verify.js';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  let request;
  try {
    request = JSON.parse(input);
  } catch (e) {
    process.stdout.write(JSON.stringify({ ok: false, error: `request is not JSON: ${e.message}`, code: 'request' }) + '\n');
    process.exit(2);
  }
  const result = verdict(request);
  process.stdout.write(JSON.stringify(result) + '\n');
  process.exit(result.ok ? 0 : 1);
});
