// Drives a running quillora-backend with the hosted platform's official JavaScript client (the version pinned in
// package-lock.json beside this file, installed by scripts/setup-conformance-client), as an application
// developer would: auth, the second sign-in step, table reads, writes and their errors, remote procedures and
// storage. Each group is a table of cases run against one server over a demo school.
//
// Run: QUILLORA_BACKEND=build/bin/quillora-backend node tests/backend/conformance/conformance.test.mjs
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHmac, randomUUID } from 'node:crypto';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { homedir, tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

const cache =
  process.env.QUILLORA_NODE_CACHE ||
  join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'quillora', 'conformance-client');
if (!existsSync(join(cache, 'node_modules', '@supabase', 'supabase-js'))) {
  console.log(`SKIP: the JavaScript client is not installed in ${cache} (scripts/setup-conformance-client)`);
  process.exit(77);
}
const { createClient } = createRequire(join(cache, 'package.json'))('@supabase/supabase-js');

const backend = process.env.QUILLORA_BACKEND;
assert.ok(backend, 'QUILLORA_BACKEND names the quillora-backend program');

// With QUILLORA_TEST_STORE=postgresql beside scripts/with-postgres, the server keeps its store in the cluster that
// script started for this run alone.
const postgres = process.env.QUILLORA_TEST_STORE === 'postgresql' ? process.env.QUILLORA_TEST_POSTGRES : '';
assert.ok(process.env.QUILLORA_TEST_STORE !== 'postgresql' || postgres, 'the PostgreSQL store needs scripts/with-postgres');

// Short enough that the case past the reuse interval waits little.
const reuseInterval = 2;

const server = { url: '', key: '', process: null, dataDir: '', staff: null, parent: null };

function clientFor() {
  return createClient(server.url, server.key, { auth: { persistSession: false, autoRefreshToken: false } });
}

async function signedIn(email, password) {
  const client = clientFor();
  const { data, error } = await client.auth.signInWithPassword({ email, password });
  assert.equal(error, null, `sign-in of ${email}: ${error?.message}`);
  return { client, session: data.session };
}

async function newUser() {
  const email = `conformance-${randomUUID()}@example.org`;
  const client = clientFor();
  const { data, error } = await client.auth.signUp({ email, password: 'conformance-pass' });
  assert.equal(error, null, error?.message);
  return { client, email, password: 'conformance-pass', session: data.session };
}

function totp(secretBase32, at = Date.now()) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let bits = '';
  for (const c of secretBase32.replace(/=+$/, '')) bits += alphabet.indexOf(c).toString(2).padStart(5, '0');
  const key = Buffer.from(bits.match(/.{8}/g).map((b) => parseInt(b, 2)));
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(at / 30000)));
  const mac = createHmac('sha1', key).update(counter).digest();
  const offset = mac[mac.length - 1] & 0xf;
  return String((mac.readUInt32BE(offset) & 0x7fffffff) % 1000000).padStart(6, '0');
}

function waitForListening(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/listening on (\S+)/);
      if (found) resolve(found[1]);
    });
    child.on('exit', (code) => reject(new Error(`quillora-backend ended (${code}): ${text}`)));
  });
}

// Staff first, then the portal's accounts: "  role  code  e-mail  password".
function demoAccounts(output) {
  return output
    .split('\n')
    .filter((line) => line.startsWith('  '))
    .map((line) => line.trim().split(/\s+/))
    .map((words) => ({ role: words[0], email: words[words.length - 2], password: words[words.length - 1] }));
}

before(async () => {
  server.dataDir = mkdtempSync(join(tmpdir(), 'quillora-conformance-'));
  writeFileSync(
    join(server.dataDir, 'backend.conf'),
    `password_ops_limit = 1\npassword_mem_limit = 8192\nrefresh_token_reuse_interval = ${reuseInterval}\n` +
      (postgres ? `database = ${postgres}\n` : ''),
  );
  const accounts = demoAccounts(execFileSync(backend, ['--data', server.dataDir, '--init-demo'], { encoding: 'utf8' }));
  server.staff = accounts.find((account) => account.role.includes('principal')) ?? accounts[0];
  server.parent = accounts.find((account) => account.role === 'parent');
  server.key = execFileSync(backend, ['--data', server.dataDir, '--print-public-key'], { encoding: 'utf8' }).trim();
  server.process = spawn(backend, ['--data', server.dataDir, '--port', '0'], { stdio: ['ignore', 'ignore', 'pipe'] });
  server.url = await waitForListening(server.process);
});

after(() => {
  server.process?.kill('SIGTERM');
  rmSync(server.dataDir, { recursive: true, force: true });
});

// The demo school as its principal sees it: a client, the school's id, and a subject of it.
let school = null;
async function demoSchool() {
  if (school) return school;
  const { client } = await signedIn(server.staff.email, server.staff.password);
  const { data: schools, error } = await client.from('school').select('id,name');
  assert.equal(error, null, error?.message);
  const { data: subjects } = await client.from('subject').select('id,name').eq('school_id', schools[0].id);
  school = { client, id: schools[0].id, subjects };
  return school;
}

// A second school, registered as anybody may register one: its principal's client and the school's id.
async function otherSchool() {
  const email = `other-${randomUUID()}@example.org`;
  const answer = await fetch(`${server.url}/school/signup`, {
    method: 'POST',
    headers: { apikey: server.key, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password: 'conformance-pass', full_name: 'Other Principal', school_name: 'Other School' }),
  });
  assert.equal(answer.status, 200, await answer.text());
  const { client } = await signedIn(email, 'conformance-pass');
  const { data, error } = await client.from('school').select('id');
  assert.equal(error, null, error?.message);
  assert.equal(data.length, 1);
  return { client, id: data[0].id };
}

function subjectNamed(pattern) {
  return school.subjects.find((subject) => pattern.test(subject.name));
}

const authCases = [
  {
    name: 'a refused sign-in carries its error code (the answer names its API version)',
    run: async () => {
      const { error } = await clientFor().auth.signInWithPassword({ email: server.staff.email, password: 'wrong' });
      assert.equal(error.status, 400);
      assert.equal(error.code, 'invalid_credentials');
      assert.equal(error.message, 'Invalid login credentials');
    },
  },
  {
    name: 'a weak password is refused with its reasons',
    run: async () => {
      const { error } = await clientFor().auth.signUp({ email: `weak-${randomUUID()}@example.org`, password: 'abc' });
      assert.equal(error.code, 'weak_password');
      assert.deepEqual(error.reasons, ['length']);
    },
  },
  {
    name: 'sign-up signs the user in, and the user reads back',
    run: async () => {
      const user = await newUser();
      assert.ok(user.session.access_token);
      const { data, error } = await user.client.auth.getUser();
      assert.equal(error, null);
      assert.equal(data.user.email, user.email);
    },
  },
  {
    name: 'a session ended on another device: getUser answers session_not_found and signs out',
    run: async () => {
      const user = await newUser();
      const other = await signedIn(user.email, user.password);
      const events = [];
      user.client.auth.onAuthStateChange((event) => events.push(event));
      const { error: signOutError } = await other.client.auth.signOut({ scope: 'global' });
      assert.equal(signOutError, null);
      const { data, error } = await user.client.auth.getUser();
      assert.equal(data.user, null);
      assert.equal(error.name, 'AuthSessionMissingError');
      assert.ok(events.includes('SIGNED_OUT'), `events: ${events}`);
      assert.equal((await user.client.auth.getSession()).data.session, null);
    },
  },
  {
    name: 'a refresh token sent again within the reuse interval answers the same new session',
    run: async () => {
      const user = await newUser();
      const first = await clientFor().auth.refreshSession({ refresh_token: user.session.refresh_token });
      const retry = await clientFor().auth.refreshSession({ refresh_token: user.session.refresh_token });
      assert.equal(first.error, null);
      assert.equal(retry.error, null, retry.error?.message);
      assert.equal(retry.data.session.refresh_token, first.data.session.refresh_token);
      const next = await clientFor().auth.refreshSession({ refresh_token: first.data.session.refresh_token });
      assert.equal(next.error, null, 'the shared new token still works once');
    },
  },
  {
    name: 'a refresh token sent again after the reuse interval ends the whole session',
    run: async () => {
      const user = await newUser();
      const first = await clientFor().auth.refreshSession({ refresh_token: user.session.refresh_token });
      assert.equal(first.error, null);
      // Only the passing of the interval itself shows this.
      await new Promise((resolve) => setTimeout(resolve, (reuseInterval + 1.2) * 1000));
      const late = await clientFor().auth.refreshSession({ refresh_token: user.session.refresh_token });
      assert.equal(late.error.code, 'refresh_token_already_used');
      const after = await clientFor().auth.refreshSession({ refresh_token: first.data.session.refresh_token });
      assert.equal(after.error.code, 'refresh_token_not_found');
    },
  },
  {
    name: 'the old access token is refused at once after sign-out',
    run: async () => {
      const user = await newUser();
      const token = user.session.access_token;
      await user.client.auth.signOut();
      const { error } = await clientFor().auth.getUser(token);
      assert.equal(error.name, 'AuthSessionMissingError');
    },
  },
  {
    name: 'a new password equal to the old one is refused',
    run: async () => {
      const user = await newUser();
      const { error } = await user.client.auth.updateUser({ password: user.password });
      assert.equal(error.code, 'same_password');
    },
  },
];

const twoStepCases = [
  {
    name: 'enrol, challenge and verify raise the session to aal2',
    run: async () => {
      const user = await newUser();
      const { data: factor, error } = await user.client.auth.mfa.enroll({ factorType: 'totp', friendlyName: 'Phone' });
      assert.equal(error, null, error?.message);
      assert.match(factor.totp.uri, /^otpauth:\/\/totp\//);
      const { data: verified, error: verifyError } = await user.client.auth.mfa.challengeAndVerify({
        factorId: factor.id,
        code: totp(factor.totp.secret),
      });
      assert.equal(verifyError, null, verifyError?.message);
      assert.ok(verified.access_token);
      const { data: level } = await user.client.auth.mfa.getAuthenticatorAssuranceLevel();
      assert.equal(level.currentLevel, 'aal2');
    },
  },
  {
    name: 'a wrong code is refused as such',
    run: async () => {
      const user = await newUser();
      const { data: factor } = await user.client.auth.mfa.enroll({ factorType: 'totp', friendlyName: 'Phone' });
      const { data: challenge } = await user.client.auth.mfa.challenge({ factorId: factor.id });
      const wrong = totp(factor.totp.secret) === '000000' ? '111111' : '000000';
      const { error } = await user.client.auth.mfa.verify({ factorId: factor.id, challengeId: challenge.id, code: wrong });
      assert.equal(error.code, 'mfa_verification_failed');
    },
  },
  {
    name: 'a password-only token of an account with a verified factor reaches no data (on purpose)',
    run: async () => {
      const user = await newUser();
      const { data: factor } = await user.client.auth.mfa.enroll({ factorType: 'totp', friendlyName: 'Phone' });
      await user.client.auth.mfa.challengeAndVerify({ factorId: factor.id, code: totp(factor.totp.secret) });
      const later = await signedIn(user.email, user.password);
      const { data: level } = await later.client.auth.mfa.getAuthenticatorAssuranceLevel();
      assert.deepEqual([level.currentLevel, level.nextLevel], ['aal1', 'aal2']);
      const { error, status } = await later.client.from('school').select('id');
      assert.equal(status, 401);
      assert.equal(error.code, 'PGRST301');
    },
  },
];

const readCases = [
  {
    name: 'filters, order, range and an exact count',
    run: async ({ client, id }) => {
      const { data, count, status, error } = await client
        .from('subject')
        .select('id,name', { count: 'exact' })
        .eq('school_id', id)
        .order('name', { ascending: true })
        .range(0, 1);
      assert.equal(error, null);
      assert.equal(data.length, 2);
      assert.ok(count > 2);
      assert.equal(status, 206);
      assert.ok(data[0].name <= data[1].name);
    },
  },
  {
    name: 'single and maybe-single',
    run: async ({ client }) => {
      const none = await client.from('subject').select('id').eq('id', randomUUID()).single();
      assert.equal(none.error.code, 'PGRST116');
      assert.equal(none.status, 406);
      const maybe = await client.from('subject').select('id').eq('id', randomUUID()).maybeSingle();
      assert.deepEqual([maybe.data, maybe.error], [null, null]);
    },
  },
  {
    name: 'a many-to-one embed',
    run: async ({ client, id }) => {
      const { data, error } = await client.from('subject').select('name, school:school_id(id)').limit(1).single();
      assert.equal(error, null, error?.message);
      assert.equal(data.school.id, id);
    },
  },
  {
    name: 'text search matches words, not pieces of them',
    run: async ({ client, id }) => {
      const subject = subjectNamed(/^[A-Za-z]{4,}/);
      const word = subject.name.match(/^[A-Za-z]+/)[0];
      const names = async (type, query) => {
        const { data, error } = await client
          .from('subject')
          .select('name')
          .eq('school_id', id)
          .textSearch('name', query, type ? { type } : undefined);
        assert.equal(error, null, error?.message);
        return data.map((row) => row.name);
      };
      assert.ok((await names(null, word.toLowerCase())).includes(subject.name), 'fts, the whole word');
      assert.deepEqual(await names(null, word.slice(1, 2)), [], 'fts, one letter inside a word');
      assert.ok((await names(null, `${word.slice(0, 3)}:*`)).includes(subject.name), 'fts, a prefix');
      assert.ok((await names('plain', word.toUpperCase())).includes(subject.name), 'plfts');
      assert.deepEqual(await names('plain', word.slice(0, 3)), [], 'plfts, a piece of a word');
      assert.ok((await names('phrase', subject.name)).includes(subject.name), 'phfts');
      assert.ok((await names('websearch', `${word} or nothingsuch`)).includes(subject.name), 'wfts, or');
      assert.ok(!(await names('websearch', `${word} -${word}`)).includes(subject.name), 'wfts, excluded');
    },
  },
  {
    name: 'range operators compare a plain column as the range of its one value',
    run: async ({ client, id }) => {
      const ids = async (filtered) => {
        const { data, error } = await filtered(client.from('subject').select('id').eq('school_id', id)).order('id');
        assert.equal(error, null, error?.message);
        return data.map((row) => row.id);
      };
      const { data: all } = await client.from('subject').select('coefficient').eq('school_id', id);
      const values = [...new Set(all.map((row) => row.coefficient).filter((value) => value !== null))].sort((a, b) => a - b);
      assert.ok(values.length >= 3, 'the demo school has subjects of several coefficients');
      const [low, middle] = [values[0], values[Math.floor(values.length / 2)]];
      const cases = [
        ['rangeGt, upper end held', (q) => q.rangeGt('coefficient', `[${low},${middle}]`), (q) => q.gt('coefficient', middle)],
        ['rangeGt, upper end left out', (q) => q.rangeGt('coefficient', `[${low},${middle})`), (q) => q.gte('coefficient', middle)],
        ['rangeGte', (q) => q.rangeGte('coefficient', `(${middle},)`), (q) => q.gt('coefficient', middle)],
        ['rangeLt', (q) => q.rangeLt('coefficient', `(${middle},${middle + 10}]`), (q) => q.lte('coefficient', middle)],
        ['rangeLte', (q) => q.rangeLte('coefficient', `[${low},${middle})`), (q) => q.lt('coefficient', middle)],
        ['rangeAdjacent', (q) => q.rangeAdjacent('coefficient', `[${low},${middle})`), (q) => q.eq('coefficient', middle)],
        ['not rangeGt', (q) => q.not('coefficient', 'sr', `[${low},${middle}]`), (q) => q.lte('coefficient', middle)],
      ];
      for (const [what, range, plain] of cases) {
        const expected = await ids(plain);
        assert.ok(expected.length > 0, `${what}: the case selects some subjects`);
        assert.deepEqual(await ids(range), expected, what);
      }
      const { error, status } = await client.from('subject').select('id').rangeGt('coefficient', '1,3');
      assert.deepEqual([status, error?.code], [400, 'PGRST100'], 'a value that is no range');
    },
  },
  {
    name: 'Accept: text/csv answers CSV',
    run: async ({ client, id }) => {
      const { data, error } = await client.from('subject').select('id,name').eq('school_id', id).order('name').csv();
      assert.equal(error, null, error?.message);
      const lines = data.split('\n');
      assert.equal(lines[0], 'id,name');
      assert.equal(lines.length, school.subjects.length + 1);
    },
  },
  {
    name: 'an unknown table',
    run: async ({ client }) => {
      const { error, status } = await client.from('no_such_table').select('*');
      assert.equal(status, 404);
      assert.equal(error.code, 'PGRST205');
    },
  },
];

const writeCases = [
  {
    name: 'insert, update and delete with representation',
    run: async ({ client, id }) => {
      const inserted = await client.from('subject').insert({ school_id: id, name: 'Conformance' }).select().single();
      assert.equal(inserted.status, 201);
      assert.equal(inserted.data.name, 'Conformance');
      const updated = await client.from('subject').update({ name: 'Conformance 2' }).eq('id', inserted.data.id).select();
      assert.deepEqual(
        updated.data.map((row) => row.name),
        ['Conformance 2'],
      );
      const removed = await client.from('subject').delete().eq('id', inserted.data.id);
      assert.equal(removed.status, 204);
    },
  },
  {
    name: 'a duplicate key answers 409 23505',
    run: async ({ client, id }) => {
      const subject = school.subjects[0];
      const { error, status } = await client.from('subject').insert({ id: subject.id, school_id: id, name: 'Again' });
      assert.equal(status, 409);
      assert.equal(error.code, '23505');
      assert.equal(error.details, `Key (id)=(${subject.id}) already exists.`);
    },
  },
  {
    name: 'a foreign-key violation answers 409 23503',
    run: async ({ client, id }) => {
      const missing = randomUUID();
      const { error, status } = await client
        .from('subject')
        .insert({ school_id: id, name: 'Orphan', department_id: missing });
      assert.equal(status, 409);
      assert.equal(error.code, '23503');
      assert.match(error.message, /violates foreign key constraint/);
      assert.match(error.details, new RegExp(`Key \\(department_id\\)=\\(${missing}\\) is not present in table`));
    },
  },
  {
    name: 'a not-null violation fills details',
    run: async ({ client, id }) => {
      const { error, status } = await client.from('subject').insert({ id: null, school_id: id, name: 'Nameless' });
      assert.equal(status, 400);
      assert.equal(error.code, '23502');
      assert.match(error.message, /null value in column "id" of relation "subject" violates not-null constraint/);
      assert.match(error.details, /^Failing row contains \(null, .*Nameless.*\)\.$/);
    },
  },
  {
    name: 'an ON CONFLICT target that is no unique key',
    run: async ({ client, id }) => {
      const { error } = await client.from('subject').upsert({ school_id: id, name: 'X' }, { onConflict: 'name' });
      assert.equal(error.code, '42P10');
      assert.equal(error.message, 'there is no unique or exclusion constraint matching the ON CONFLICT clause');
    },
  },
  {
    name: "a row in another school is refused 42501",
    run: async () => {
      const stranger = await newUser();
      const { error, status } = await stranger.client
        .from('subject')
        .insert({ school_id: school.id, name: 'Intruder' });
      assert.equal(status, 403);
      assert.equal(error.code, '42501');
    },
  },
  {
    name: 'a refused update or delete of a readable row answers 42501 rather than no rows (on purpose)',
    run: async () => {
      const parent = await signedIn(server.parent.email, server.parent.password);
      const subject = school.subjects[0];
      const { data: seen } = await parent.client.from('subject').select('id').eq('id', subject.id);
      assert.equal(seen.length, 1, 'the parent reads the subject');
      const updated = await parent.client.from('subject').update({ name: 'Taken over' }).eq('id', subject.id);
      assert.deepEqual([updated.status, updated.error?.code], [403, '42501']);
      const removed = await parent.client.from('subject').delete().eq('id', subject.id);
      assert.deepEqual([removed.status, removed.error?.code], [403, '42501']);
      const stranger = await newUser();
      const hidden = await stranger.client.from('subject').update({ name: 'Taken over' }).eq('id', subject.id);
      assert.deepEqual([hidden.status, hidden.error], [204, null], 'a row the caller cannot see is no row');
    },
  },
];

const rpcCases = [
  {
    name: 'an unknown function answers 404 PGRST202',
    run: async ({ client }) => {
      const { error, status } = await client.rpc('no_such_function', { a: 1 });
      assert.equal(status, 404);
      assert.equal(error.code, 'PGRST202');
    },
  },
  {
    name: 'restore_deleted of nothing answers',
    run: async ({ client }) => {
      const { error } = await client.rpc('restore_deleted', { p_ids: [] });
      assert.equal(error, null, error?.message);
    },
  },
];

// The school's own papers: its principal files, reads, moves and removes them under the school's folder.
const bucket = 'school-documents';
const bytes = (text) => new Blob([text], { type: 'text/plain' });

const storageCases = [
  {
    name: 'upload, download, list, info, exists and remove',
    run: async ({ client, id }) => {
      const files = client.storage.from(bucket);
      const path = `${id}/conformance/${randomUUID()}.txt`;
      const uploaded = await files.upload(path, bytes('hello'), { contentType: 'text/plain' });
      assert.equal(uploaded.error, null, uploaded.error?.message);
      assert.equal(uploaded.data.fullPath, `${bucket}/${path}`);
      assert.equal(await (await files.download(path)).data.text(), 'hello');
      const listed = await files.list(`${id}/conformance`);
      assert.ok(listed.data.some((entry) => path.endsWith(entry.name)));
      const info = await files.info(path);
      assert.equal(info.error, null, info.error?.message);
      assert.equal(info.data.size, 5);
      assert.equal(info.data.contentType, 'text/plain');
      assert.equal((await files.exists(path)).data, true);
      assert.equal((await files.exists(`${path}.missing`)).data, false);
      const removed = await files.remove([path, `${path}.missing`]);
      assert.equal(removed.error, null, removed.error?.message);
      assert.equal(removed.data.length, 1, 'one row per object removed');
      assert.deepEqual(
        [removed.data[0].name, removed.data[0].bucket_id, typeof removed.data[0].id, removed.data[0].metadata?.size],
        [path, bucket, 'string', 5],
      );
      assert.equal((await files.exists(path)).data, false);
    },
  },
  {
    name: 'move and copy within the school',
    run: async ({ client, id }) => {
      const files = client.storage.from(bucket);
      const from = `${id}/conformance/${randomUUID()}.txt`;
      const to = `${id}/conformance/moved-${randomUUID()}.txt`;
      const copyTo = `${id}/conformance/copy-${randomUUID()}.txt`;
      await files.upload(from, bytes('moving'));
      const moved = await files.move(from, to);
      assert.equal(moved.error, null, moved.error?.message);
      assert.equal(moved.data.message, 'Successfully moved');
      assert.equal((await files.exists(from)).data, false);
      const copied = await files.copy(to, copyTo);
      assert.equal(copied.error, null, copied.error?.message);
      assert.equal(copied.data.path, `${bucket}/${copyTo}`);
      assert.equal(await (await files.download(copyTo)).data.text(), 'moving');
      assert.equal(await (await files.download(to)).data.text(), 'moving');
      const again = await files.copy(to, copyTo);
      assert.equal(again.error.statusCode, '409');
      const missing = await files.move(`${id}/conformance/none.txt`, `${id}/conformance/none-2.txt`);
      assert.equal(missing.error.statusCode, '404');
    },
  },
  {
    name: "another school's folder is reachable through neither move nor copy",
    run: async ({ client, id }) => {
      const other = await otherSchool();
      const files = client.storage.from(bucket);
      const path = `${id}/conformance/${randomUUID()}.txt`;
      await files.upload(path, bytes('private'));
      const elsewhere = `${other.id}/taken.txt`;
      for (const attempt of [files.move(path, elsewhere), files.copy(path, elsewhere)]) {
        const { error } = await attempt;
        assert.equal(error.statusCode, '403');
      }
      const theirs = other.client.storage.from(bucket);
      for (const attempt of [theirs.copy(path, `${other.id}/stolen.txt`), theirs.move(path, `${other.id}/stolen.txt`)]) {
        const { error } = await attempt;
        assert.equal(error.statusCode, '404');
      }
      const outsider = await newUser();
      const toAvatar = await outsider.client.storage
        .from(bucket)
        .copy(path, `${outsider.session.user.id}/stolen.txt`, { destinationBucket: 'avatars' });
      assert.equal(toAvatar.error.statusCode, '404');
      assert.equal(await (await files.download(path)).data.text(), 'private');
      assert.equal((await theirs.exists(`${other.id}/stolen.txt`)).data, false);
    },
  },
  {
    name: 'a signed upload address, used once without signing in',
    run: async ({ client, id }) => {
      const path = `${id}/conformance/${randomUUID()}.txt`;
      const signed = await client.storage.from(bucket).createSignedUploadUrl(path);
      assert.equal(signed.error, null, signed.error?.message);
      const anonymous = clientFor().storage.from(bucket);
      const uploaded = await anonymous.uploadToSignedUrl(path, signed.data.token, bytes('signed'));
      assert.equal(uploaded.error, null, uploaded.error?.message);
      assert.equal(uploaded.data.fullPath, `${bucket}/${path}`);
      assert.equal(await (await client.storage.from(bucket).download(path)).data.text(), 'signed');
      const again = await anonymous.uploadToSignedUrl(path, signed.data.token, bytes('again'));
      assert.equal(again.error.statusCode, '409');
      const foreign = await client.storage.from(bucket).createSignedUploadUrl(`${randomUUID()}/x.txt`);
      assert.equal(foreign.error.statusCode, '403');
    },
  },
  {
    name: 'a signed download address with the download option',
    run: async ({ client, id }) => {
      const files = client.storage.from(bucket);
      const path = `${id}/conformance/${randomUUID()}.txt`;
      await files.upload(path, bytes('fetched'));
      const plain = await files.createSignedUrl(path, 60);
      const asFile = await files.createSignedUrl(path, 60, { download: true });
      const named = await files.createSignedUrl(path, 60, { download: 'notes.txt' });
      assert.equal((await fetch(plain.data.signedUrl)).headers.get('content-disposition'), null);
      const answer = await fetch(asFile.data.signedUrl);
      assert.equal(await answer.text(), 'fetched');
      assert.match(answer.headers.get('content-disposition'), new RegExp(`^attachment; filename="${path.split('/').pop()}"`));
      assert.match((await fetch(named.data.signedUrl)).headers.get('content-disposition'), /filename="notes.txt"/);
    },
  },
  {
    name: 'the buckets: list, get, and no changes',
    run: async ({ client }) => {
      const listed = await client.storage.listBuckets();
      assert.equal(listed.error, null, listed.error?.message);
      assert.ok(listed.data.some((entry) => entry.id === bucket));
      const got = await client.storage.getBucket(bucket);
      assert.equal(got.data.name, bucket);
      assert.equal(got.data.public, false);
      const missing = await client.storage.getBucket('no-such-bucket');
      assert.equal(missing.error.statusCode, '404');
      const created = await client.storage.createBucket('mine');
      assert.equal(created.error.statusCode, '403');
    },
  },
];

const groups = [
  ['auth', authCases, false],
  ['two-step', twoStepCases, false],
  ['REST reads', readCases, true],
  ['REST writes and errors', writeCases, true],
  ['remote procedures', rpcCases, true],
  ['storage', storageCases, true],
];

for (const [name, cases, needsSchool] of groups) {
  describe(name, () => {
    for (const entry of cases) {
      test(entry.name, async () => entry.run(needsSchool ? await demoSchool() : undefined));
    }
  });
}
