// Times chrono-node over the lines of a file, one parse per line, and prints
// {"nsPerLine": ..., "dated": ...} as one JSON line.
const fs = require("fs");
const chrono = require("chrono-node");

const [file, reference, rounds] = process.argv.slice(2);
const lines = fs.readFileSync(file, "utf8").split("\n").filter((l) => l.length > 0);
const ref = new Date(reference);

let dated = 0;
for (const line of lines) if (chrono.parse(line, ref).length > 0) dated++;

const n = Number(rounds);
const start = process.hrtime.bigint();
let sink = 0;
for (let r = 0; r < n; r++)
  for (const line of lines) sink += chrono.parse(line, ref).length;
const elapsed = Number(process.hrtime.bigint() - start);
console.log(JSON.stringify({ nsPerLine: elapsed / (n * lines.length), dated, sink }));
