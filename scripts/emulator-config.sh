#!/usr/bin/env bash
# Writes the app's configuration for the local emulators into a config folder
# (XDG_CONFIG_HOME): CONFIG_HOME PROJECT BUNDLE_ID AUTH_ADDRESS FIRESTORE_ADDRESS.
# The OAuth client id is null, not empty: the built-in configuration names
# one, and any value of it offers Google sign-in, which the emulator cannot serve.
set -euo pipefail
config_home=${1:?config folder}; project=${2:?project id}; bundle=${3:?bundle id}
auth=${4:?auth emulator address}; firestore=${5:?firestore emulator address}
mkdir -p "$config_home/mirvon"
cat >"$config_home/mirvon/mirvon-config.json" <<JSON
{
  "projectId": "$project",
  "apiKey": "demo-key",
  "bundleId": "$bundle",
  "oauthClientId": null,
  "identityUrl": "http://$auth/identitytoolkit.googleapis.com",
  "secureTokenUrl": "http://$auth/securetoken.googleapis.com",
  "firestoreEmulatorHost": "$firestore"
}
JSON
