// Writes a document through the official Node client and reads it back over
// the emulator's REST port.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const address = readFileSync(process.argv[2], "utf8").trim();
process.env.FIRESTORE_EMULATOR_HOST = address;
process.env.METADATA_SERVER_DETECTION = "none";
const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");

const project = "demo-smoke";
const db = new Firestore({ projectId: project });
await db.doc("smoke/one").set({ text: "hello", count: 3 });

const response = await fetch(`http://${address}/v1/projects/${project}/databases/(default)/documents/smoke/one`,
  { headers: { Authorization: "Bearer owner" } });
const body = await response.json();
const ok = response.ok && body.fields?.text?.stringValue === "hello" && body.fields?.count?.integerValue === "3";
await db.terminate();
if (!ok) {
  console.error("unexpected document:", JSON.stringify(body));
  process.exit(1);
}
console.log("document written by the Node client read back over REST");
