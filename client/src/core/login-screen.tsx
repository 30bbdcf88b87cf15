import {
  ArrowRight,
  Check,
  ChefHat,
  FlaskConical,
  Globe,
  HandCoins,
  Heart,
  Lock,
  Mail,
  Package,
  Pencil,
  Shield,
  ShieldCheck,
  ShoppingCart,
} from 'lucide-react';
import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import type { FormEvent } from 'react';
import { Badge } from '../ui/badge';
import { Button } from '../ui/button';
import { Input, Label } from '../ui/input';
import { Spinner } from '../ui/spinner';
import {
  checkServerCertificate,
  refusalText,
  trustServerCertificate,
} from '../bridge/server-trust';
import { PRODUCTION_DOMAIN } from './config';
import { isInsideHost } from './host';
import { resolveServerAddress } from './server-address';
import { useAuth } from './session';
import { KEYS, readItem, writeItem } from './session-storage';

// Shown only at first contact with an unvouched certificate: loaded then, so the dialog
// primitives stay out of what the login screen needs before it can show.
const TrustServerDialog = lazy(() =>
  import('./trust-server-dialog').then((m) => ({ default: m.TrustServerDialog })),
);

const CHIPS = [
  ['Operations & POS', ShoppingCart],
  ['Kitchen Display', ChefHat],
  ['Supply Chain', Package],
  ['CRM & Loyalty', Heart],
  ['Finance & AI', HandCoins],
  ['Admin Control', ShieldCheck],
] as const;

function BrandPanel() {
  return (
    <aside className="relative hidden w-1/2 flex-col justify-between overflow-hidden p-10 text-white lg:flex">
      {/* Stand-in for the brand photograph: warm lights of a dining room under a dark gradient. */}
      <div
        aria-hidden
        className="absolute inset-0 bg-[radial-gradient(circle_at_20%_30%,#b45309_0%,transparent_45%),radial-gradient(circle_at_75%_65%,#7c2d12_0%,transparent_50%),radial-gradient(circle_at_60%_15%,#f59e0b55_0%,transparent_35%),#1c1917]"
      />
      <div
        aria-hidden
        className="absolute inset-0 bg-gradient-to-br from-black/85 via-black/70 to-slate-900/90"
      />
      <div className="relative flex items-center justify-between">
        <div className="flex items-center gap-3">
          <div className="flex size-11 items-center justify-center rounded-xl bg-gradient-to-br from-blue-500 via-indigo-500 to-purple-600 text-lg font-bold">
            ZM
          </div>
          <div>
            <div className="text-lg font-bold">Zelmora RMS</div>
            <div className="text-xs text-white/70">Enterprise Restaurant ERP</div>
          </div>
        </div>
        <span className="rounded-full border border-white/25 bg-white/10 px-3 py-1 text-xs">
          Multi-Tenant Cloud
        </span>
      </div>
      <div className="relative flex max-w-xl flex-col gap-5">
        <span className="w-fit rounded-full border border-white/25 bg-white/10 px-3 py-1 text-xs">
          Enterprise Restaurant Platform
        </span>
        <h2 className="text-4xl leading-tight font-bold">
          Unified Control Across Every Dining Station
        </h2>
        <p className="text-white/75">
          Powers high-speed billing, kitchen workflow routing, yield tracking, GST tax filing, and
          real-time Gemini AI revenue intelligence.
        </p>
        <div className="grid grid-cols-3 gap-2">
          {CHIPS.map(([label, Icon]) => (
            <div
              key={label}
              className="flex items-center gap-2 rounded-lg border border-white/15 bg-white/10 px-3 py-2 text-xs"
            >
              <Icon className="size-4" aria-hidden />
              {label}
            </div>
          ))}
        </div>
      </div>
      <div className="relative flex items-center justify-between text-xs text-white/60">
        <span>Zelmora Enterprise RMS • Multi-Tenant Cloud</span>
        <span className="flex items-center gap-1">
          <Shield className="size-3.5" aria-hidden />
          Bank-Grade Security
        </span>
      </div>
    </aside>
  );
}

/** A server whose certificate waits for the owner's "Trust this server?". */
interface UntrustedServer {
  apiUrl: string;
  address: string;
  fingerprint: string;
}

/**
 * Why a login to an https server failed when the certificate is the reason: the server to ask
 * the owner about, or the refusal of a changed certificate. Null when the certificate is not
 * the reason (or outside the desktop host, where the browser decides).
 */
async function certificateTrouble(apiUrl: string): Promise<UntrustedServer | string | null> {
  if (!isInsideHost() || !apiUrl.startsWith('https://')) return null;
  const check = await checkServerCertificate(apiUrl);
  if (check.kind === 'untrusted') return { apiUrl, ...check };
  return check.kind === 'changed' ? check.message : null;
}

function workspaceBadge(text: string, dev: boolean): 'Local Dev' | 'Production' | 'Not Set' {
  const address = resolveServerAddress(text, dev);
  if (address.isDev) return 'Local Dev';
  return address.apiUrl ? 'Production' : 'Not Set';
}

export function LoginScreen() {
  const { login, startDemo } = useAuth();
  const [workspace, setWorkspace] = useState(() => readItem(KEYS.domainInput) ?? '');
  const [devMode, setDevMode] = useState(() => readItem(KEYS.isDevMode) === 'true');
  const [boxOpen, setBoxOpen] = useState(
    () => !readItem(KEYS.domainInput) && readItem(KEYS.isDevMode) !== 'true',
  );
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [untrusted, setUntrusted] = useState<UntrustedServer | null>(null);
  const [trusting, setTrusting] = useState(false);
  const workspaceInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (boxOpen) workspaceInput.current?.focus();
  }, [boxOpen]);

  const saveWorkspace = () => {
    const trimmed = workspace.trim();
    writeItem(KEYS.domainInput, trimmed);
    writeItem(KEYS.isDevMode, devMode ? 'true' : 'false');
    setWorkspace(trimmed);
    return trimmed;
  };

  /** One login; on failure the certificate may be why, and then the owner is asked. */
  const attempt = async (trimmed: string) => {
    const result = await login(trimmed, devMode, email, password);
    if (result.success) return;
    const trouble = await certificateTrouble(resolveServerAddress(trimmed, devMode).apiUrl);
    if (trouble && typeof trouble === 'object') return setUntrusted(trouble);
    setError(trouble || result.message || 'Invalid credentials or server unreachable');
  };

  const trustServer = async () => {
    if (!untrusted) return;
    setTrusting(true);
    try {
      await trustServerCertificate(untrusted.apiUrl, untrusted.fingerprint);
    } catch (e) {
      setError(refusalText(e) || 'The server could not be trusted');
      return;
    } finally {
      setTrusting(false);
      setUntrusted(null);
    }
    setBusy(true);
    try {
      await attempt(workspace.trim());
    } finally {
      setBusy(false);
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setBusy(true);
    try {
      const trimmed = saveWorkspace();
      if (!resolveServerAddress(trimmed, devMode).apiUrl) {
        setError('Please specify a valid Workspace Domain to connect.');
        setBoxOpen(true);
        return;
      }
      await attempt(trimmed);
    } catch (e) {
      setError((e instanceof Error && e.message) || 'An error occurred during authentication');
    } finally {
      setBusy(false);
    }
  };

  const badge = workspaceBadge(workspace, devMode);
  const text = workspace.trim();
  const firstLine = text || (devMode ? 'Local Dev Mode' : '');
  const secondLine = text
    ? text.includes('.')
      ? text
      : `${text}.${PRODUCTION_DOMAIN}`
    : devMode
      ? 'localhost'
      : "Click 'Change' to set your workspace tenant";

  return (
    <div className="flex min-h-screen w-full bg-background text-foreground">
      <BrandPanel />
      <main className="flex flex-1 items-center justify-center p-6">
        <form onSubmit={submit} className="flex w-full max-w-[28rem] flex-col gap-5">
          <div>
            <h1 className="text-3xl font-bold">Welcome Back</h1>
            <p className="mt-1 text-sm text-muted-foreground">
              Log in with your enterprise domain credentials to continue.
            </p>
          </div>

          {error && (
            <div
              role="alert"
              className="flex gap-2 rounded-md border border-red-500/40 bg-red-500/10 p-3 text-sm text-red-600 dark:text-red-400"
            >
              <span aria-hidden>⚠️</span>
              <span>{error}</span>
            </div>
          )}

          <section className="rounded-lg border border-border bg-card p-4">
            <div className="flex items-center justify-between gap-2">
              <div className="flex items-center gap-2">
                <span className="text-sm font-semibold">Workspace Domain</span>
                <Badge
                  data-testid="workspace-badge"
                  variant={
                    badge === 'Local Dev'
                      ? 'warning'
                      : badge === 'Production'
                        ? 'success'
                        : 'secondary'
                  }
                >
                  {badge}
                </Badge>
              </div>
              <Button
                variant="ghost"
                size="sm"
                onClick={() => {
                  if (boxOpen) saveWorkspace();
                  setBoxOpen(!boxOpen);
                }}
              >
                {boxOpen ? <Check /> : <Pencil />}
                {boxOpen ? 'Save' : 'Change'}
              </Button>
            </div>
            {boxOpen ? (
              <div className="mt-3 flex flex-col gap-2">
                <Input
                  ref={workspaceInput}
                  aria-label="Workspace Domain"
                  placeholder="e.g. bistro or pos.mybistro.in"
                  value={workspace}
                  onChange={(e) => setWorkspace(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter') {
                      e.preventDefault();
                      saveWorkspace();
                      setBoxOpen(false);
                    }
                  }}
                />
                <p className="text-xs text-muted-foreground">
                  Enter your restaurant workspace subdomain or custom domain.
                </p>
                <div className="flex items-center gap-2">
                  <input
                    id="dev-mode"
                    type="checkbox"
                    className="size-4 accent-[var(--module-primary)]"
                    checked={devMode}
                    onChange={(e) => {
                      const on = e.target.checked;
                      setDevMode(on);
                      writeItem(KEYS.isDevMode, on ? 'true' : 'false');
                    }}
                  />
                  <Label htmlFor="dev-mode" className="text-xs">
                    Enable Local Dev Mode
                  </Label>
                </div>
              </div>
            ) : (
              <div className="mt-3 flex items-center gap-3">
                <Globe className="size-5 text-muted-foreground" aria-hidden />
                <div className="min-w-0">
                  <div
                    className={
                      firstLine ? 'truncate text-sm font-medium' : 'text-sm text-muted-foreground'
                    }
                  >
                    {firstLine || 'No workspace set'}
                  </div>
                  <div className="truncate text-xs text-muted-foreground">{secondLine}</div>
                </div>
              </div>
            )}
          </section>

          <div className="flex flex-col gap-1.5">
            <Label htmlFor="email">Email Address</Label>
            <Input
              id="email"
              type="email"
              required
              icon={<Mail />}
              placeholder="name@restaurant.com"
              value={email}
              autoComplete="username"
              onChange={(e) => setEmail(e.target.value)}
            />
          </div>
          <div className="flex flex-col gap-1.5">
            <div className="flex items-center justify-between">
              <Label htmlFor="password">Password</Label>
              <a
                href="#"
                onClick={(e) => e.preventDefault()}
                className="text-xs text-primary hover:underline"
              >
                Forgot password?
              </a>
            </div>
            <Input
              id="password"
              type="password"
              required
              icon={<Lock />}
              placeholder="••••••••"
              value={password}
              autoComplete="current-password"
              onChange={(e) => setPassword(e.target.value)}
            />
          </div>

          <Button type="submit" size="lg" disabled={busy}>
            {busy ? <Spinner /> : null}
            {busy ? 'Authenticating...' : 'Log In to Zelmora RMS'}
            {!busy && <ArrowRight />}
          </Button>
          <Button type="button" variant="outline" onClick={startDemo}>
            <FlaskConical />
            Try the demo
          </Button>
          <p className="text-center text-xs text-muted-foreground">
            Protected by enterprise multi-tenant TLS encryption.
          </p>
        </form>
        {untrusted && (
          <Suspense fallback={null}>
            <TrustServerDialog
              address={untrusted.address}
              fingerprint={untrusted.fingerprint}
              busy={trusting}
              onTrust={() => void trustServer()}
              onCancel={() => setUntrusted(null)}
            />
          </Suspense>
        )}
      </main>
    </div>
  );
}
