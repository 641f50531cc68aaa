// Creates an account on the identity emulator and signs in with it.
import { readFileSync } from "node:fs";

const address = readFileSync(process.argv[2], "utf8").trim();
const base = `http://${address}/identitytoolkit.googleapis.com/v1`;
const post = (path, body) => fetch(`${base}/${path}?key=demo`, {
  method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body),
}).then(async (r) => ({ status: r.status, body: await r.json() }));

const account = { email: "smoke@example.com", password: "secret-123", returnSecureToken: true };
const signUp = await post("accounts:signUp", account);
const signIn = await post("accounts:signInWithPassword", account);
const wrong = await post("accounts:signInWithPassword", { ...account, password: "wrong" });

if (signUp.status !== 200 || signIn.status !== 200 || !signIn.body.idToken
    || signIn.body.localId !== signUp.body.localId || wrong.status !== 400) {
  console.error("unexpected answers:", JSON.stringify({ signUp, signIn, wrong }));
  process.exit(1);
}
console.log("signed up, signed in, and a wrong password was refused with", wrong.body.error?.message);
