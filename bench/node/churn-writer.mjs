// Changes tasks with the official Node client.
//  - SECONDS a number: one task a second for that many seconds, each time
//    another task's text;
//  - SECONDS "lines": for each line "ID TEXT" on stdin, sets that task's
//    text and answers "done" once the write returned.
//   churn-writer.mjs PROJECT COLLECTION SECONDS
import { createRequire } from "node:module";
import { createInterface } from "node:readline";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, seconds] = process.argv.slice(2);
const db = new Firestore({ projectId });
if (seconds === "lines") {
  for await (const line of createInterface({ input: process.stdin })) {
    const space = line.indexOf(" ");
    await db.collection(collection).doc(line.slice(0, space)).update({ text: line.slice(space + 1) });
    console.log("done");
  }
} else {
  const started = Date.now();
  for (let i = 0; i < Number(seconds); i++) {
    const id = "task" + String((i * 7919) % 10000).padStart(5, "0");
    await db.collection(collection).doc(id).update({ text: "Changed " + i });
    const next = started + (i + 1) * 1000;
    await new Promise((r) => setTimeout(r, Math.max(0, next - Date.now())));
  }
}
await db.terminate();
