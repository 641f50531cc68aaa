// The official Node client as a listener: prints "listening" once its first
// snapshot has come, then, once it has seen N documents added, their
// latencies in microseconds (arrival minus the writer's "sentAt") as JSON.
//   latency-listener.mjs PROJECT COLLECTION N
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, count] = process.argv.slice(2);
const micros = () => Math.round((performance.timeOrigin + performance.now()) * 1000);
const db = new Firestore({ projectId });
const seen = new Map();
let first = true;
const unsubscribe = db.collection(collection).onSnapshot((snapshot) => {
  const now = micros();
  for (const change of snapshot.docChanges()) {
    const data = change.doc.data();
    if (change.type === "added" && !seen.has(data.i)) seen.set(data.i, now - data.sentAt);
  }
  if (first) {
    first = false;
    console.log("listening");
  }
  if (seen.size >= Number(count)) {
    unsubscribe();
    console.log(JSON.stringify([...seen.values()]));
    db.terminate().then(() => process.exit(0));
  }
});
