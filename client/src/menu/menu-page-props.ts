/** Parameters one menu page hands another when it navigates. */
export interface MenuNavParams {
  /** The menu the builder and the preview show. */
  menuId?: number;
  /** The item master's starting filter (e.g. "attention" for dishes that need work). */
  filter?: string;
}

/** What the module's page switcher hands every menu page. */
export interface MenuPageProps {
  /** The last navigation parameters; a navigation without parameters keeps them. */
  params: MenuNavParams;
  /** Shows another page of the module, closing the full editor. */
  navigate: (pageId: string, params?: MenuNavParams) => void;
  /** Opens the full item editor in place of the current page. */
  openFullEditor: (itemId: number) => void;
}
