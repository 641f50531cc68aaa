// The official Node client listening to the bench's query of open tasks.
// Prints "listening" once its first snapshot holds N documents. Commands,
// one a line on stdin:
//  - "mark": notes its CPU time so far;
//  - "watch TEXT": notes its CPU time, answers "watching", and prints
//    "seen MICROS" with the CPU time since then once a snapshot changes a
//    document whose text is TEXT;
//  - "report": prints, as JSON, the CPU time since the mark in microseconds,
//    its resident memory in bytes and the snapshots it received since the
//    mark, then ends.
//   churn-listener.mjs PROJECT COLLECTION N
import { createRequire } from "node:module";
import { createInterface } from "node:readline";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, count] = process.argv.slice(2);
const db = new Firestore({ projectId });
const cpu = () => { const u = process.cpuUsage(); return u.user + u.system; };
let snapshots = 0;
let listening = false;
let mark = cpu();
let watched = null;
let watchMark = 0;
// The app's open-tasks query: four equality filters.
db.collection(collection).where("ownerId", "==", "U").where("year", "==", 2026).where("quarter", "==", 4)
  .where("done", "==", false).onSnapshot((snapshot) => {
  snapshots++;
  if (!listening && snapshot.size >= Number(count)) {
    listening = true;
    console.log("listening");
  }
  if (watched !== null && snapshot.docChanges().some((change) => change.doc.get("text") === watched)) {
    watched = null;
    console.log("seen " + (cpu() - watchMark));
  }
});
createInterface({ input: process.stdin }).on("line", (line) => {
  if (line === "mark") {
    mark = cpu();
    snapshots = 0;
  } else if (line.startsWith("watch ")) {
    watched = line.slice(6);
    watchMark = cpu();
    console.log("watching");
  } else if (line === "report") {
    console.log(JSON.stringify({ cpuMicros: cpu() - mark, rssBytes: process.memoryUsage().rss, snapshots }));
    process.exit(0);
  }
});
