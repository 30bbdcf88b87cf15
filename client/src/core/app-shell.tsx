import { Moon, PanelLeft, Sun } from 'lucide-react';
import { Suspense, createElement, lazy, useCallback, useEffect, useState } from 'react';
import type { ComponentType, ReactNode } from 'react';
import { Button } from '../ui/button';
import { cn } from '../ui/cn';
import { EmptyState } from '../ui/empty-state';
import { Spinner } from '../ui/spinner';
import { Tooltip } from '../ui/tooltip';
import { lockTerminal, useAccess } from './access';
import { AppGate } from './app-gate';
import { DemoBadge, OfflineBanner } from './live-status';
import {
  MODULES,
  applyModuleColors,
  findModule,
  findModuleOfPage,
  openableModule,
} from './modules';
import type { AppModule } from './modules';
import { resolvePage } from './page-registry';
import type { PageRegistry } from './page-registry';
import { useAuth } from './session';
import type { Session } from './session';
import { SidebarBody } from './sidebar';
import { TerminalLock } from './terminal-lock';
import { useTheme } from './theme';
import { useMediaQuery } from './use-media-query';

/** A dialog for the update check; the shell opens it with `checkOnOpen` set. */
export type UpdateDialogComponent = ComponentType<{
  open: boolean;
  onOpenChange: (open: boolean) => void;
  checkOnOpen: boolean;
}>;

export interface AppShellProps {
  pages?: PageRegistry;
  headerExtras?: ReactNode;
  updateDialog?: UpdateDialogComponent;
}

const MobileDrawer = lazy(() =>
  import('./shell-overlays').then((m) => ({ default: m.MobileDrawer })),
);
const UpdatesUnavailableDialog = lazy(() =>
  import('./shell-overlays').then((m) => ({ default: m.UpdatesUnavailableDialog })),
);

function ThemeToggle() {
  const { theme, toggleTheme } = useTheme();
  return (
    <Tooltip
      content={theme === 'dark' ? 'Switch to Light Mode' : 'Switch to Dark Mode'}
      side="bottom"
    >
      <Button variant="outline" size="icon" aria-label="Toggle theme" onClick={toggleTheme}>
        {theme === 'dark' ? <Moon /> : <Sun />}
      </Button>
    </Tooltip>
  );
}

function Shell({
  session,
  pages = {},
  headerExtras,
  updateDialog: UpdateDialog,
}: AppShellProps & { session: Session }) {
  const { logout, setSelectedLocation } = useAuth();
  const [chosenModule, setActiveModule] = useState<AppModule>(MODULES[0]);
  const [chosenPageId, setActivePageId] = useState(MODULES[0].items[0].id);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set([MODULES[0].id]));
  const [collapsed, setCollapsed] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [updatesOpen, setUpdatesOpen] = useState(false);
  const isMobile = useMediaQuery('(max-width: 767px)');
  const access = useAccess();
  const { canOpenPage } = access;
  // A member signed in by PIN may not open the page the last one left open: the first page
  // the new role may open stands in for it.
  const standIn = canOpenPage(chosenPageId)
    ? undefined
    : MODULES.map((m) => openableModule(m, canOpenPage)).find(Boolean);
  const activeModule = standIn ?? chosenModule;
  const activePageId = standIn ? standIn.items[0].id : chosenPageId;

  useEffect(() => applyModuleColors(activeModule), [activeModule]);

  const selectModule = useCallback((m: AppModule) => {
    setActiveModule(m);
    setActivePageId(m.items[0].id);
    setExpanded((prev) => new Set(prev).add(m.id));
  }, []);

  const selectPage = useCallback(
    (pageId: string, moduleId?: string) => {
      const target =
        (moduleId ? findModule(moduleId) : undefined) ??
        (activeModule.items.some((p) => p.id === pageId) ? activeModule : findModuleOfPage(pageId));
      if (!target) return;
      // Compared with the chosen module, not the one shown: while a stand-in is shown the chosen
      // one may be a module the acting member may not open.
      if (target.id !== chosenModule.id) {
        setActiveModule(target);
        setExpanded((prev) => new Set(prev).add(target.id));
      }
      setActivePageId(pageId);
    },
    [activeModule, chosenModule],
  );

  const toggleSidebar = useCallback(() => {
    if (isMobile) setDrawerOpen((o) => !o);
    else setCollapsed((c) => !c);
  }, [isMobile]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'b') {
        e.preventDefault();
        toggleSidebar();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [toggleSidebar]);

  const onModuleClick = (m: AppModule) => {
    if (m.id !== activeModule.id) return selectModule(m);
    setExpanded((prev) => {
      const next = new Set(prev);
      if (next.has(m.id)) next.delete(m.id);
      else next.add(m.id);
      return next;
    });
  };

  const sidebarProps = {
    session,
    activeModule,
    activePageId,
    expanded,
    onModuleClick,
    onPageClick: (m: AppModule, pageId: string) => selectPage(pageId, m.id),
    onQuickPos: () => selectPage('pos_terminal', 'operations_pos'),
    onExpand: () => setCollapsed(false),
    onSelectLocation: setSelectedLocation,
    onCheckUpdates: () => setUpdatesOpen(true),
    onLogout: logout,
    onLock: access.pinSignIn ? () => void lockTerminal() : undefined,
    canOpenPage,
  };

  const page = activeModule.items.find((p) => p.id === activePageId) ?? activeModule.items[0];
  const Screen = resolvePage(pages, activeModule.id, page.id);
  const ModuleIcon = activeModule.icon;
  const setPage = (pageId: string) => selectPage(pageId);

  return (
    <div className="flex h-screen w-full overflow-hidden bg-background text-foreground">
      {isMobile ? (
        drawerOpen && (
          <Suspense fallback={null}>
            <MobileDrawer open={drawerOpen} onOpenChange={setDrawerOpen}>
              <SidebarBody {...sidebarProps} collapsed={false} />
            </MobileDrawer>
          </Suspense>
        )
      ) : (
        <aside
          data-state={collapsed ? 'collapsed' : 'expanded'}
          className={cn(
            'relative shrink-0 border-r border-sidebar-border transition-[width] duration-200',
            collapsed ? 'w-12' : 'w-64',
          )}
        >
          <SidebarBody {...sidebarProps} collapsed={collapsed} />
          <button
            type="button"
            aria-label="Toggle Sidebar"
            tabIndex={-1}
            onClick={toggleSidebar}
            className="absolute inset-y-0 -right-1 w-2 cursor-col-resize hover:bg-sidebar-border"
          />
        </aside>
      )}
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex h-14 shrink-0 items-center gap-3 border-b border-border px-3">
          <Button variant="ghost" size="icon" aria-label="Toggle Sidebar" onClick={toggleSidebar}>
            <PanelLeft />
          </Button>
          <span
            data-testid="module-pill"
            className="flex items-center gap-2 rounded-full px-3 py-1 text-sm font-semibold text-white"
            style={{ background: activeModule.themeGradient || activeModule.themeColor }}
          >
            <ModuleIcon className="size-4" aria-hidden />
            {activeModule.name}
          </span>
          <div className="ml-auto flex items-center gap-3">
            {session.demo && <DemoBadge />}
            {access.staff && (
              <span
                data-testid="acting-staff"
                className="truncate text-sm"
                title={`Signed in as ${access.staff.name}`}
              >
                <span className="font-semibold">{access.staff.name}</span>
                <span className="text-muted-foreground"> · {access.staff.role_label}</span>
              </span>
            )}
            {headerExtras}
            <span className="hidden truncate text-sm font-medium sm:block">
              {session.business?.name || 'Zelmora RMS'}
            </span>
            <ThemeToggle />
          </div>
        </header>
        {!session.demo && <OfflineBanner />}
        <main className="min-h-0 flex-1 overflow-y-auto">
          {Screen ? (
            <Suspense
              fallback={
                <div className="flex h-full items-center justify-center">
                  <Spinner className="size-6" />
                </div>
              }
            >
              {/* A new outlet opens the screen afresh: nothing read for the last one stays. */}
              {createElement(Screen, {
                key: `${session.business?.id}.${session.selectedLocationId}`,
                moduleId: activeModule.id,
                pageId: page.id,
                setPage,
              })}
            </Suspense>
          ) : (
            <EmptyState
              icon={page.icon}
              title={page.label}
              description={`${activeModule.name} — this screen is not available yet.`}
              className="h-full"
            />
          )}
        </main>
      </div>
      <TerminalLock />
      {updatesOpen && (
        <Suspense fallback={null}>
          {UpdateDialog ? (
            <UpdateDialog open={updatesOpen} onOpenChange={setUpdatesOpen} checkOnOpen />
          ) : (
            <UpdatesUnavailableDialog open={updatesOpen} onOpenChange={setUpdatesOpen} />
          )}
        </Suspense>
      )}
    </div>
  );
}

/** The shell for the current session; render it only inside `AppGate` (a session exists). */
export function SessionShell(props: AppShellProps) {
  const { session } = useAuth();
  return session ? <Shell {...props} session={session} /> : null;
}

/** Loading screen while the session restores, then the login screen or the shell. */
export function AppShell(props: AppShellProps) {
  return (
    <AppGate>
      <SessionShell {...props} />
    </AppGate>
  );
}
